#!/bin/sh
# Prints what kind of system this is, read from /etc/os-release, for the scripts and the Makefile to
# decide in one place:
#   debian12  Debian before 13: builds here; Debian 13's tools come from a system of the project's own
#   debian    Debian 13 or newer, testing and sid (these have no VERSION_ID): everything runs here
#   old       Debian before 12: its Qt is too old
#   other     any other distribution: nothing is installed for it
# An os-release file without VERSION_ID is a Debian newer than any numbered release.
[ -r /etc/os-release ] && . /etc/os-release
if [ "${ID:-}" != debian ]; then
  echo other
  exit 0
fi
major=${VERSION_ID%%.*}
case ${major:-x} in
  *[!0-9]*) echo debian ;;
  *) if [ "$major" -lt 12 ]; then echo old; elif [ "$major" -lt 13 ]; then echo debian12; else echo debian; fi ;;
esac
