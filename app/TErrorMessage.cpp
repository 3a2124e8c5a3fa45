/*
 * Completes an error's UTF-8 text; an empty one becomes ".".
 */
#include "app/TErrorMessage.h"

QString ErrorMessageText(const char* message) {
    QString text = QString::fromUtf8(message);
    if (!text.endsWith(QLatin1Char('.'))) {
        text += QLatin1Char('.');
    }
    return text;
}
