/*
 * Switches the choice-list window between lists held in two shared datasets. The node's code picks
 * the dataset, the current list's pending row is settled through PendingEdit, then the dataset
 * gets the node's statement and is opened, and the code, grid columns and keyword flag are taken
 * from it.
 */
#include "shell/reference/ChoiceListEditor.h"

#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "shell/TDataModule1.h"
#include "shell/reference/PendingEdit.h"

ChoiceListEditor::ChoiceListEditor(Dataset* mainLists, Dataset* quoteLists) : main_(mainLists), quotes_(quoteLists) {}

QString ChoiceListEditor::quoteDatabaseMissingText()
{
    return QStringLiteral("La base de données des devis d'opération %1 n'est pas ouverte : "
                          "les listes des devis ne peuvent pas être modifiées.")
        .arg(TDataModule1::quoteDatabaseLabel());
}

bool ChoiceListEditor::leave() { return PendingEdit::settle(list_); }

ChoiceListEditor::Result ChoiceListEditor::load(int code)
{
    const ChoiceLists::Node* node = code > 100 ? ChoiceLists::find(code) : nullptr;
    if (!node) return Result::Unchanged;
    Dataset* target = ChoiceLists::onQuoteDatabase(code) ? quotes_ : main_;
    if (!target) return Result::Refused;
    if (ChoiceLists::onQuoteDatabase(code) && !target->database().isOpen()) {
        Messages::show(quoteDatabaseMissingText());
        return Result::Refused;
    }
    if (!leave()) return Result::Refused;
    // State is cleared before opening, so after a failed open no list is current and code() is 0;
    // codes of 100 or less never get this far.
    if (list_) list_->close();
    list_ = nullptr;
    code_ = 0;
    columns_.clear();
    keywords_ = false;
    ChoiceLists::setStatement(*target, *node);
    try {
        target->open();
    } catch (const DatasetError& e) {
        Messages::show(QStringLiteral("La liste « %1 » ne peut pas être lue.\n%2").arg(QString::fromUtf8(node->caption), e.text));
        return Result::Refused;
    }
    list_ = target;
    code_ = code;
    keywords_ = ChoiceLists::isKeywordList(*target);
    columns_ = ChoiceLists::gridColumns(code, *target);
    return Result::Loaded;
}
