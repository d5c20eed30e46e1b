/*
 * Builds a Qt file dialog for saving and, in chooseSaveFile(), runs it until the operator cancels
 * or picks an acceptable path. Qt's own dialog is used because its icon provider can be replaced,
 * which keeps listing a folder from opening the files in it.
 */
#include "shell/SaveFileDialog.h"

#include "data/DatabaseFiles.h"
#include "core/Messages.h"

#include <QAbstractFileIconProvider>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

#include <memory>

namespace {

// Icons and type names by the entry's kind and name only. The usual provider
// asks the MIME database, which reads a file whose name tells nothing, such
// as a database's write-ahead log.
class NameOnlyIconProvider : public QAbstractFileIconProvider
{
public:
    QIcon icon(IconType type) const override { return QAbstractFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo &info) const override
    {
        return QAbstractFileIconProvider::icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QStringLiteral("Folder");
        // "report.pdf" shows as "PDF File", a name without a suffix as plain "File".
        return info.suffix().isEmpty() ? QStringLiteral("File") : info.suffix().toUpper() + QStringLiteral(" File");
    }
};

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The platform can name a documents folder that does not exist, so the home folder stands in
    // for it.
    return QDir(documents).exists() ? documents : QDir::homePath();
}

} // namespace

QFileDialog *makeSaveFileDialog(QWidget *parent, const QString &title, const QString &suggestedName,
                                const QString &filter)
{
    auto *dialog = new QFileDialog(parent, title, documentsFolder(), filter);
    // The desktop's own dialog would bring its own look into the files.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The dialog does not take ownership of its icon provider. Being static, this one outlives the
    // dialogs and is shared by them.
    static NameOnlyIconProvider names;
    dialog->setIconProvider(&names);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(suggestedName);
    // With "rates.pdf" suggested, typing "june" yields "june.pdf"; a suggestion without a suffix
    // leaves typed names as they are.
    const QString suffix = QFileInfo(suggestedName).suffix();
    if (!suffix.isEmpty())
        dialog->setDefaultSuffix(suffix);
    return dialog;
}

QString chooseSaveFile(QWidget *parent, const Connection *sqlca, const QString &title, const QString &suggestedName,
                       const QString &filter)
{
    const std::unique_ptr<QFileDialog> dialog(makeSaveFileDialog(parent, title, suggestedName, filter));
    // After a refusal the same dialog runs again, so the operator continues from where they were.
    // Without a connection the first accepted path is returned unchecked.
    while (dialog->exec() == QDialog::Accepted) {
        const QString chosen = dialog->selectedFiles().value(0);
        if (!sqlca || !isDatabaseFile(*sqlca, chosen))
            return chosen;
        Messages::show(title,
                       QStringLiteral("%1 is a file of the program's database and cannot be written here. "
                                      "Choose another name or folder.")
                           .arg(chosen),
                       Messages::Icon::StopSign);
    }
    return {};
}
