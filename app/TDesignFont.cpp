/*
 * Builds a font from a preference list; Qt takes the first family that is installed.
 */
#include "app/TDesignFont.h"

#include <QStringList>

QFont DesignFont(int pixelSize, bool bold) {
    QFont font;
    font.setFamilies(
        {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}
