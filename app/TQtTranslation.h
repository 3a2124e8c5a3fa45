#pragma once

class QCoreApplication;

// Installs Qt's own German texts (qtbase_de.qm) for the dialogs, menus and buttons that Qt
// provides, whatever the user's locale: the program speaks German throughout. Returns false,
// and leaves Qt's English texts in place, when the translation is not installed. UI thread only,
// once the application object exists.
bool LoadQtGermanTranslation(QCoreApplication& application);
