#pragma once
// Program language ("de" or "en") and the message function every
// user-visible text passes through.

#include <QString>
#include <QStringList>

namespace marvolect {

// The text of the program language for a German source text (any thread).
QString tx(const char* text);
QString tx(const char* text, const char* disambiguation);

QStringList programLanguages();
QString programLanguage();
// Whether the language applied last is English (German before any): asked
// from any thread, the print thread reads numbers in it.
bool englishProgramLanguage();
void setProgramLanguage(const QString& code);
void applyProgramLanguage(const QString& code);

QString helpPagePath(const QString& code);
QString helpIndexPath(const QString& code);

} // namespace marvolect
