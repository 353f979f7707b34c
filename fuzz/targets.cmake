# The fuzz targets, each <name>_fuzz.cpp here with a seed corpus in corpus/<name>: the fuzz build
# and the test suite both read this list.
set(KELVARA_FUZZ_TARGETS regdocument textencoding mymasktoreal settingsload)
