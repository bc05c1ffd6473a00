#pragma once
// The list shown by the choice-list window: which node's list is loaded, on which dataset of the
// data module (ADODict_list for the main database, ADODict_list2 for the quote lists), and what
// its grid shows. Typed changes of the list being left are posted first, as moving off the row
// would; a refusal keeps the current list.
#include <QVector>

#include "shell/reference/ChoiceLists.h"

class Dataset;

class ChoiceListEditor {
public:
    ChoiceListEditor(Dataset* mainLists, Dataset* quoteLists);

    enum class Result { Loaded, Unchanged, Refused };
    // Loads the list of a node's code. A folder (or an unknown code) keeps the current list; a
    // quote list without the quote database and a list that cannot be read are refused with a
    // French message.
    Result load(int code);
    // Posts or drops the pending row of the current list; false (message shown) when refused.
    bool leave();

    int code() const { return code_; }
    Dataset* list() const { return list_; }
    const QVector<ChoiceLists::GridColumn>& columns() const { return columns_; }
    bool keywords() const { return keywords_; }

    static QString quoteDatabaseMissingText();

private:
    Dataset* main_;
    Dataset* quotes_;
    Dataset* list_ = nullptr;
    int code_ = 0;
    QVector<ChoiceLists::GridColumn> columns_;
    bool keywords_ = false;
};
