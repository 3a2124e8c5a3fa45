#pragma once

#include <QIcon>

// The 21 x 21 picture of the folder button: a yellow folder on a light grey ground whose
// bottom-left pixel colour is drawn transparent. Drawn here rather than shipped as a file.
QIcon FolderIcon();
