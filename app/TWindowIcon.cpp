#include "app/TWindowIcon.h"

#include <QDir>

QIcon ProgramIcon() {
    // The build renders the packaged icon into one file per size here.
    const QDir folder(QStringLiteral(":/icons"));
    QIcon icon;
    for (const QString& file : folder.entryList({QStringLiteral("*.png")}, QDir::Files)) {
        icon.addFile(folder.filePath(file));
    }
    return icon;
}
