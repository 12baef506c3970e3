#pragma once
// The program-settings password: a salted PBKDF2-HMAC-SHA-256 entry in the
// settings store. The password itself is never stored.

#include <QString>

namespace marvolect {

// The entry in force (the predecessor's values first, then the program's
// own and its older pair); empty when no password is set.
QString storedPasswordEntry();

// Whether `password` matches `entry`. A malformed entry never matches.
bool passwordMatches(const QString& entry, const QString& password);

// passwordMatches run on a worker thread while the window goes on painting
// under the busy cursor: a check of a costly entry takes seconds. Input
// waits until it is done, so a second check waits for the first.
bool passwordMatchesWhileBusy(const QString& entry, const QString& password);

// A new entry for `password` with a fresh salt; empty when the key cannot
// be derived.
QString newPasswordEntry(const QString& password);

// Limits of a password; the check accepts any length from 1 to the maximum.
constexpr qsizetype kPasswordMinLength = 4;
constexpr qsizetype kPasswordMaxLength = 1024;

// The predecessor stored its own password with each character's code raised
// by this much (modulo 256). That form is only read, never written.
constexpr unsigned kPredecessorShift = 7;

} // namespace marvolect
