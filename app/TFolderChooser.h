#pragma once

#include <QString>
#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

// The text the folder chooser shows as its title and above its folder tree.
inline constexpr const char* FolderChooserText = "Ordner auswählen";

// Qt's own folder chooser rather than the desktop's, which would speak the desktop's language:
// folders only, opening at "/", titled "Ordner auswählen" and with that instruction above the
// folder tree. Not yet shown. UI thread only.
std::unique_ptr<QFileDialog> CreateFolderChooser(QWidget* window);

// The folder that the operator confirmed in `chooser`, without a trailing '/' except for "/";
// empty when there is none.
std::optional<QString> ChosenFolder(const QFileDialog& chooser);
