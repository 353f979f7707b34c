/*
 * Checks how SettingsStore loads and saves four values, with the storage supplied by the test
 * parameter so that the same cases can run on different backends. Tests place raw bytes through a
 * Registry, run the store on it, and then compare either the loaded fields or the stored bytes.
 * Doubles are mostly compared by bit pattern, because NaN payloads and the sign of zero have to
 * survive. Failures are produced by a wrapper around the real registry, which leaves the stored
 * data open to inspection afterwards.
 */
#include "tests/settings/storecases.h"

#include "base/error.h"
#include "settings/settingsstore.h"

#include <bit>
#include <limits>
#include <optional>

namespace kelvara::test {
namespace {

// The order matters: the failing-write test takes it as the order in which save writes, and uses
// the index to tell new values from old.
const char *const ValueNames[] = {"tf", "te", "ti", "start"};

// Shifting puts the lowest byte first whatever the host's byte order. For 0.5, whose bits are
// 3fe0000000000000, the result is six zero bytes, then e0 and 3f.
std::vector<std::uint8_t> bytesOf(std::uint64_t bits)
{
    std::vector<std::uint8_t> bytes;
    for (int k = 0; k < 8; ++k)
        bytes.push_back(std::uint8_t(bits >> (8 * k)));
    return bytes;
}

// With this overload present, a signed integer argument is ambiguous, so callers holding a bit
// pattern cast it to std::uint64_t.
std::vector<std::uint8_t> bytesOf(double value)
{
    return bytesOf(std::bit_cast<std::uint64_t>(value));
}

// Comparing bits is needed because a NaN is unequal to itself, while -0 and 0 compare equal.
std::uint64_t bitsOf(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

double fromBits(std::uint64_t bits)
{
    return std::bit_cast<double>(bits);
}

// Fails the way a broken registry would: the key cannot be opened, or one value cannot be set.
class FaultyRegistry final : public Registry
{
public:
    explicit FaultyRegistry(Registry &inner)
        : m_inner(inner)
    {
    }

    // A set under this name returns false before the wrapped registry is reached, so the value
    // stored there stays as it was.
    std::string failingSet;
    bool failOpen = false;

    bool open(const std::string &subKey) override { return !failOpen && m_inner.open(subKey); }
    QueryResult query(const std::string &name, std::uint8_t *buffer, std::uint32_t capacity) override
    {
        return m_inner.query(name, buffer, capacity);
    }
    bool set(const std::string &name, std::uint32_t type, const std::uint8_t *data, std::uint32_t size) override
    {
        return name != failingSet && m_inner.set(name, type, data, size);
    }
    void close() override { m_inner.close(); }

private:
    // Held by reference, so the wrapped registry must outlive this object.
    Registry &m_inner;
};

// Gathers what load returns and what it writes through its two arguments.
struct Loaded
{
    SettingsLoadResult result;
    ChartState state;
    DateTime start = 0;
};

Loaded loadFrom(Registry &registry)
{
    Loaded loaded;
    loaded.result = SettingsStore(registry).load(loaded.state, loaded.start);
    return loaded;
}

} // namespace

// Also called directly by a test that needs empty storage for each of its cases. The registry is
// released before the backend that made it, and the old backend before the new one is created. A
// plain assignment would build the new backend first, and the old one's cleanup could then hit
// storage the new one already uses.
void StoreCases::SetUp()
{
    m_registry.reset();
    m_backend.reset();
    m_backend = GetParam().create();
    ASSERT_TRUE(m_backend);
    m_registry = m_backend->createRegistry();
}

// The key is opened and closed around the single write, so the store under test can open it
// afterwards. A failed ASSERT leaves just this helper, and the calling test goes on. Empty data is
// passed with size 0 and a pointer that may be null.
void StoreCases::putRaw(const std::string &name, std::uint32_t type, const std::vector<std::uint8_t> &data)
{
    ASSERT_TRUE(m_registry->open(SettingsStore::KeyPath));
    EXPECT_TRUE(m_registry->set(name, type, data.data(), std::uint32_t(data.size())));
    m_registry->close();
}

void StoreCases::putDouble(const std::string &name, double value)
{
    putRaw(name, RegBinary, bytesOf(value));
}

// Returns the stored bytes without going through SettingsStore. A failed query gives an empty
// vector and leaves *type untouched, so callers set it beforehand and a missing value looks like
// one of zero bytes. The 64-byte buffer leaves ample room for the 8-byte values read here.
std::vector<std::uint8_t> StoreCases::raw(const std::string &name, std::uint32_t *type)
{
    std::vector<std::uint8_t> data(64);
    EXPECT_TRUE(m_registry->open(SettingsStore::KeyPath));
    const QueryResult result = m_registry->query(name, data.data(), std::uint32_t(data.size()));
    m_registry->close();
    if (result.status != QueryStatus::Success)
        return {};
    if (type)
        *type = result.type;
    // Cuts the buffer to the size the query reported, so that comparing vectors checks the length
    // too.
    data.resize(result.size);
    return data;
}

TEST_P(StoreCases, FirstRunTakesTheDefaultsSilentlyAndCreatesTheKey)
{
    EXPECT_FALSE(m_backend->keyExists());
    const Loaded loaded = loadFrom(*m_registry);
    EXPECT_TRUE(loaded.result.messages.empty());
    // Exact equality is intended: the literals must give the very same doubles as the defaults.
    EXPECT_EQ(loaded.state.PhysicalOmega, 0.2652437479947991);
    EXPECT_EQ(loaded.state.EmotionalOmega, 0.221036301145778);
    EXPECT_EQ(loaded.state.IntellectualOmega, 0.18945959148227887);
    EXPECT_EQ(loaded.start, 32257.718473125);

    EXPECT_TRUE(m_backend->keyExists());
    // Loading creates the key but must not write the defaults into it, so a query for each name
    // still finds nothing.
    for (const char *name : ValueNames) {
        std::uint8_t buffer[8];
        ASSERT_TRUE(m_registry->open(SettingsStore::KeyPath));
        EXPECT_EQ(m_registry->query(name, buffer, 8).status, QueryStatus::NotFound) << name;
        m_registry->close();
    }
}

TEST_P(StoreCases, DefaultPhysicalFrequencyIsStoredAsItsKnownBytes)
{
    ChartState state;
    state.PhysicalOmega = SettingsStore::defaultPhysicalOmega();
    (void)SettingsStore(*m_registry).save(state, SettingsStore::DesignedStart);
    std::uint32_t type = 0;
    // Fixes the byte order and the last bits of the default. A different rounding in its
    // calculation would change the first bytes.
    EXPECT_EQ(raw("tf", &type), (std::vector<std::uint8_t>{0xcc, 0xca, 0xc6, 0xe9, 0xc0, 0xf9, 0xd0, 0x3f}));
    EXPECT_EQ(type, RegBinary);
}

TEST_P(StoreCases, MissingOrUnreadableValuesTakeTheirDefaults)
{
    struct Stored
    {
        std::string name;
        std::uint32_t type;
        std::vector<std::uint8_t> data;
    };
    // The numbers differ from one another and are exact in binary, so a value loaded into the
    // wrong field shows up.
    const double tf = 0.5, te = 0.25, ti = 0.125;
    const DateTime start = 36586.5;
    const double defaultTf = SettingsStore::defaultPhysicalOmega();
    const double defaultTe = SettingsStore::defaultEmotionalOmega();
    const DateTime designed = SettingsStore::DesignedStart;
    const auto binary = [](const char *name, double v) { return Stored{name, RegBinary, bytesOf(v)}; };
    const Stored dword{"tf", RegDword, {1, 0, 0, 0}};
    // These four bytes are the upper half of 0.5, a size that fits the buffer but is too short for
    // a double.
    const Stored binary4{"tf", RegBinary, {0, 0, 0xe0, 0x3f}};
    const Stored binary16{"tf", RegBinary, std::vector<std::uint8_t>(16, 0x3f)};
    // Exactly eight bytes, so the size is right and the type alone must cause the refusal.
    const Stored string8{"tf", RegSz, {'0', '.', '2', '5', '0', '0', '0', 0}};
    const Stored teEmpty{"te", RegBinary, {}};
    const Stored start16{"start", RegBinary, std::vector<std::uint8_t>(16, 0)};
    const Stored startDword{"start", RegDword, {1, 0, 0, 0}};

    struct Case
    {
        const char *name;
        std::vector<Stored> stored;
        std::vector<std::string> messages;
        double tf, te, ti;
        DateTime start;
    };
    // Builds the four stored values in order, leaving out the one named by drop and swapping in
    // the replacement where its name matches. For example, all(dword) gives the DWORD tf followed
    // by the normal te, ti and start.
    const auto all = [&](std::optional<Stored> replacement = std::nullopt, const char *drop = nullptr) {
        std::vector<Stored> values{binary("tf", tf), binary("te", te), binary("ti", ti), binary("start", start)};
        std::vector<Stored> result;
        for (Stored &v : values) {
            if (drop && v.name == drop)
                continue;
            result.push_back(replacement && replacement->name == v.name ? *replacement : v);
        }
        return result;
    };
    const auto withStart = [&](DateTime value) { return all(binary("start", value)); };
    // Day 2958465 is 31 December 9999, and the fraction is its last millisecond, 86399999 of
    // 86400000.
    const double lastMillisecondOf9999 = 2958465.0 + 86399999.0 / 86400000;
    // Missing values and out-of-range starts fall back silently, while unreadable ones add a
    // message. Sixteen bytes give "Failed to get data", and a wrong type or a short value gives
    // "Invalid data type". Before day 0 the fraction still counts forward from midnight: -109205.5
    // is noon on 1 January 1601, and -109206.25 is 06:00 the day before. A plain test for values
    // below -109205.0 would therefore refuse valid times on the first day; the accepted starts lie
    // strictly between -109206.0 and 2958466.0.
    const Case cases[] = {
        {"all four stored", all(), {}, tf, te, ti, start},
        {"te missing", all(std::nullopt, "te"), {}, tf, defaultTe, ti, start},
        {"tf a DWORD", all(dword), {"Invalid data type for 'tf'"}, defaultTf, te, ti, start},
        {"tf binary of 4 bytes", all(binary4), {"Invalid data type for 'tf'"}, defaultTf, te, ti, start},
        {"tf binary of 16 bytes", all(binary16), {"Failed to get data for 'tf'"}, defaultTf, te, ti, start},
        {"tf a string of 8 bytes", all(string8), {"Invalid data type for 'tf'"}, defaultTf, te, ti, start},
        {"te binary of 0 bytes", all(teEmpty), {"Invalid data type for 'te'"}, tf, defaultTe, ti, start},
        {"start a DWORD", all(startDword), {"Invalid data type for 'start'"}, tf, te, ti, designed},
        {"two unreadable values, each reported once",
         {dword, binary("te", te), binary("ti", ti), start16},
         {"Invalid data type for 'tf'", "Failed to get data for 'start'"},
         defaultTf,
         te,
         ti,
         designed},
        {"start NaN", withStart(std::numeric_limits<double>::quiet_NaN()), {}, tf, te, ti, designed},
        {"start infinite", withStart(std::numeric_limits<double>::infinity()), {}, tf, te, ti, designed},
        {"start minus infinity", withStart(-std::numeric_limits<double>::infinity()), {}, tf, te, ti, designed},
        {"start 1e300", withStart(1e300), {}, tf, te, ti, designed},
        {"start 31 December 1600", withStart(-109206.0), {}, tf, te, ti, designed},
        {"start 31 December 1600 at 06:00", withStart(-109206.25), {}, tf, te, ti, designed},
        {"start 1 January 1601", withStart(-109205.0), {}, tf, te, ti, -109205.0},
        {"start 1 January 1601 at noon", withStart(-109205.5), {}, tf, te, ti, -109205.5},
        {"start 31 December 9999, last millisecond",
         withStart(lastMillisecondOf9999),
         {},
         tf,
         te,
         ti,
         lastMillisecondOf9999},
        {"start 1 January 10000", withStart(2958466.0), {}, tf, te, ti, designed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the case on fresh storage, otherwise a value dropped here would still be present
        // from the previous case.
        SetUp();
        for (const Stored &v : c.stored)
            putRaw(v.name, v.type, v.data);
        const Loaded loaded = loadFrom(*m_registry);
        EXPECT_EQ(loaded.result.messages, c.messages);
        EXPECT_EQ(bitsOf(loaded.state.PhysicalOmega), bitsOf(c.tf));
        EXPECT_EQ(bitsOf(loaded.state.EmotionalOmega), bitsOf(c.te));
        EXPECT_EQ(bitsOf(loaded.state.IntellectualOmega), bitsOf(c.ti));
        EXPECT_EQ(bitsOf(loaded.start), bitsOf(c.start));
    }
}

TEST_P(StoreCases, ValuesRoundTripBitForBit)
{
    const std::uint64_t patterns[] = {
        0x7ff8000000000123, // quiet NaN with a payload
        0x7ff0000000000001, // signalling NaN
        0xfff8000000000000, // negative NaN
        0x7ff0000000000000, // +infinity
        0xfff0000000000000, // -infinity
        0x8000000000000000, // -0
        0x0000000000000000, // 0
        0x0000000000000001, // smallest subnormal
        0x7fefffffffffffff, // largest double
    };
    // Passing a signalling NaN through arithmetic or a conversion can quieten it, turning
    // 7ff0000000000001 into 7ff8000000000001. The patterns catch a store that does more than copy
    // the bits.
    for (std::uint64_t bits : patterns) {
        SCOPED_TRACE(bits);
        ChartState saved;
        saved.PhysicalOmega = fromBits(bits);
        // Flipping the sign bit gives te a different pattern from its neighbours, so a mix-up is
        // noticed, and it also tries the opposite sign of each pattern.
        saved.EmotionalOmega = fromBits(bits ^ 0x8000000000000000);
        saved.IntellectualOmega = fromBits(bits);
        (void)SettingsStore(*m_registry).save(saved, SettingsStore::DesignedStart);
        EXPECT_EQ(raw("tf"), bytesOf(bits));

        // Loading through a second registry object shows that the bytes reached the shared storage
        // and were not just remembered by the first object.
        const auto other = m_backend->createRegistry();
        const Loaded loaded = loadFrom(*other);
        EXPECT_TRUE(loaded.result.messages.empty());
        EXPECT_EQ(bitsOf(loaded.state.PhysicalOmega), bits);
        EXPECT_EQ(bitsOf(loaded.state.EmotionalOmega), bits ^ 0x8000000000000000);
        EXPECT_EQ(bitsOf(loaded.state.IntellectualOmega), bits);
    }
}

TEST_P(StoreCases, LoadThenSaveWritesBackTheBytesLoaded)
{
    // 1 March 2000 with the picker's time of day 17:14:36.
    const DateTime start = encodeDateTime({2000, 3, 1}, 17, 14, 36);
    // Dropping the fraction leaves the day number, which ties the encoding to day 36586 for this
    // date.
    ASSERT_EQ(std::int64_t(start), 36586);
    putRaw("tf", RegBinary, bytesOf(std::uint64_t(0x7ff8000000000123)));
    putRaw("te", RegBinary, bytesOf(std::uint64_t(0x8000000000000000)));
    putRaw("ti", RegBinary, bytesOf(std::uint64_t(0x7ff0000000000000)));
    putDouble("start", start);
    std::vector<std::vector<std::uint8_t>> before;
    for (const char *name : ValueNames)
        before.push_back(raw(name));

    Loaded loaded = loadFrom(*m_registry);
    EXPECT_TRUE(loaded.result.messages.empty());
    // The time part is in milliseconds: 17:14:36 is 62076 seconds, so 62076000.
    EXPECT_EQ(toTimeStamp(loaded.start), (TimeStamp{(17 * 3600 + 14 * 60 + 36) * 1000, dayNumber({2000, 3, 1})}));
    (void)SettingsStore(*m_registry).save(loaded.state, loaded.start);
    // The load and save must not replace odd frequencies by defaults or shift the start by a
    // rounding error.
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(raw(ValueNames[k]), before[k]) << ValueNames[k];
}

TEST_P(StoreCases, SaveOfUnsetFrequenciesStoresZeroBytes)
{
    (void)SettingsStore(*m_registry).save(ChartState{}, SettingsStore::DesignedStart);
    // A zero frequency is stored as it stands. Save must not put the load-time default in its
    // place.
    for (const char *name : {"tf", "te", "ti"}) {
        std::uint32_t type = 0;
        EXPECT_EQ(raw(name, &type), std::vector<std::uint8_t>(8, 0)) << name;
        EXPECT_EQ(type, RegBinary);
    }
    EXPECT_EQ(raw("start"), bytesOf(SettingsStore::DesignedStart));
}

TEST_P(StoreCases, FailingWriteStopsTheSaveAtThatValue)
{
    ChartState fresh;
    fresh.PhysicalOmega = fresh.EmotionalOmega = fresh.IntellectualOmega = 2.0;
    for (std::size_t failing = 0; failing < 4; ++failing) {
        SCOPED_TRACE(ValueNames[failing]);
        // The old values go in through the real registry, which the failure setting does not
        // affect.
        for (const char *name : ValueNames)
            putDouble(name, 1.0);
        FaultyRegistry faulty(*m_registry);
        faulty.failingSet = ValueNames[failing];
        SettingsStore store(faulty);
        try {
            (void)store.save(fresh, 2.0);
            ADD_FAILURE() << "the save did not fail";
        } catch (const Error &e) {
            EXPECT_EQ(std::string(e.what()), "Failed to set data for '" + std::string(ValueNames[failing]) + "'");
        }
        // Values are written one by one with no rollback. If ti fails at index 2, tf and te
        // already hold 2.0 while ti and start keep 1.0.
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(raw(ValueNames[k]), bytesOf(k < failing ? 2.0 : 1.0)) << ValueNames[k];

        // Once writing works again, the next close query's save succeeds.
        faulty.failingSet.clear();
        // The same store object is reused on purpose: a failed save must not leave it unable to
        // write.
        EXPECT_NO_THROW((void)store.save(fresh, 2.0));
        for (const char *name : ValueNames)
            EXPECT_EQ(raw(name), bytesOf(2.0)) << name;
    }
}

TEST_P(StoreCases, KeyThatCannotBeOpenedIsReportedOnceAtTf)
{
    FaultyRegistry faulty(*m_registry);
    faulty.failOpen = true;
    const Loaded loaded = loadFrom(faulty);
    // One message stands for the whole failure. The other three values would fail for the same
    // reason and are not reported.
    EXPECT_EQ(loaded.result.messages, std::vector<std::string>{"Failed to get data for 'tf'"});
    // The values after tf must still receive their defaults even though no message names them.
    EXPECT_EQ(loaded.state.IntellectualOmega, SettingsStore::defaultIntellectualOmega());
    EXPECT_EQ(loaded.start, SettingsStore::DesignedStart);
    try {
        (void)SettingsStore(faulty).save(loaded.state, loaded.start);
        ADD_FAILURE() << "the save did not fail";
    } catch (const Error &e) {
        EXPECT_STREQ(e.what(), "Failed to set data for 'tf'");
    }
}

TEST_P(StoreCases, CopyThatSavesLastWins)
{
    // Two registries on one backend act as two copies of the program, each holding the settings it
    // loaded at its own start.
    const auto second = m_backend->createRegistry();
    Loaded first = loadFrom(*m_registry);
    Loaded other = loadFrom(*second);
    first.state.PhysicalOmega = 1.0;
    other.state.PhysicalOmega = 2.0;
    other.start = 40000.25;
    (void)SettingsStore(*m_registry).save(first.state, first.start);
    (void)SettingsStore(*second).save(other.state, other.start);
    Loaded after = loadFrom(*m_registry);
    EXPECT_EQ(after.state.PhysicalOmega, 2.0);
    EXPECT_EQ(after.start, 40000.25);

    (void)SettingsStore(*m_registry).save(first.state, first.start);
    // A save writes the full set without merging, so the first copy also puts back the start it
    // loaded earlier, and 40000.25 is lost although the first copy did not change the start
    // itself.
    after = loadFrom(*second);
    EXPECT_EQ(after.state.PhysicalOmega, 1.0);
    EXPECT_EQ(after.start, SettingsStore::DesignedStart);
}

} // namespace kelvara::test
