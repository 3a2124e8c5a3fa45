/*
 * Builds the folder dialog and reads its result. CreateFolderChooser sets up Qt's dialog and has
 * AddInstruction shift its whole layout down by one row to make room for a label. ChosenFolder is
 * meant for after the dialog was accepted.
 */
#include "app/TFolderChooser.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QUrl>
#include <vector>

namespace {

// Qt's chooser lays itself out on a grid whose first row holds "Suchen in:" with the path above
// the tree; the instruction goes in a row of its own above all of that, as wide as the grid.
void AddInstruction(QFileDialog& chooser, QLabel* instruction) {
    auto* grid = qobject_cast<QGridLayout*>(chooser.layout());
    // Without a grid the text takes the place of the "look in" label, and the unused label is
    // deleted so that it does not float over the dialog.
    if (grid == nullptr) {
        chooser.setLabelText(QFileDialog::LookIn, instruction->text());
        delete instruction;
        return;
    }
    struct TPlacedItem {
        QLayoutItem* Item;
        int Row, Column, RowSpan, ColumnSpan;
    };
    std::vector<TPlacedItem> items;
    // Taking an item moves the rest up, so index 0 is the next one each time. Its position must be
    // read before it is taken, as the grid then forgets it.
    while (grid->count() > 0) {
        TPlacedItem placed{nullptr, 0, 0, 0, 0};
        grid->getItemPosition(0, &placed.Row, &placed.Column, &placed.RowSpan, &placed.ColumnSpan);
        placed.Item = grid->takeAt(0);
        items.push_back(placed);
    }
    std::vector<int> rowStretches;
    // Stretch belongs to the rows, not to the items, so it has to move separately: what row 1 had
    // goes to row 2.
    for (int row = 0; row < grid->rowCount(); ++row) {
        rowStretches.push_back(grid->rowStretch(row));
    }
    const int columns = grid->columnCount();
    grid->addWidget(instruction, 0, 0, 1, columns);
    for (const TPlacedItem& placed : items) {
        grid->addItem(placed.Item, placed.Row + 1, placed.Column, placed.RowSpan, placed.ColumnSpan,
                      placed.Item->alignment());
    }
    grid->setRowStretch(0, 0);
    for (std::size_t row = 0; row < rowStretches.size(); ++row) {
        grid->setRowStretch(static_cast<int>(row) + 1, rowStretches[row]);
    }
}

} // namespace

std::unique_ptr<QFileDialog> CreateFolderChooser(QWidget* window) {
    const QString text = QString::fromUtf8(FolderChooserText);
    auto chooser = std::make_unique<QFileDialog>(window, text, QStringLiteral("/"));
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    auto* instruction = new QLabel(text, chooser.get());
    instruction->setObjectName(QStringLiteral("LblInstruction"));
    AddInstruction(*chooser, instruction);
    return chooser;
}

std::optional<QString> ChosenFolder(const QFileDialog& chooser) {
    // With nothing selected, value(0) yields an empty URL and so an empty path.
    const QString folder = chooser.selectedUrls().value(0).toLocalFile();
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return folder;
}
