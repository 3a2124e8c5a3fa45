#pragma once

#include <QString>

// The text of the error box: the error's message with a full stop added where it lacks one.
QString ErrorMessageText(const char* message);
