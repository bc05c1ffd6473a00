#pragma once
// The pick lists of the system as the choice-list window offers them: six folders of list nodes,
// each node a list code with the list it edits (a dictionary of Liste_choix_dict, a keyword-text
// table Choix_m_*, a reference table or a quote list of the quote database), its statement, and
// the grid columns it shows once open.
#include <QString>
#include <QStringList>
#include <QVector>

class Dataset;

namespace ChoiceLists {

enum class Kind { Dictionary, Keywords, Reference, Quote };

struct Node {
    int code;
    const char* folder;
    const char* caption;
    Kind kind;
    const char* list;     // dictionary name or table
    const char* orderBy;  // reference tables only
};

// The six folders, in tree order.
QStringList folders();
// The 81 list nodes, in tree order (grouped by folder).
const QVector<Node>& nodes();
// The node of a list code; nullptr for a folder (codes up to 100) or an unknown code.
const Node* find(int code);

// Codes 601 and up are read on the quote database.
inline bool onQuoteDatabase(int code) { return code > 600; }

// The statement that loads the list; a dictionary's name is its parameter :Dictionnaire.
QString statement(const Node& node);
// Closes the list dataset and gives it the node's statement and parameter.
void setStatement(Dataset& list, const Node& node);

struct GridColumn {
    QString field;
    int width;     // characters
    QString title;
};

// What the grid shows of an open list: a keyword table its keyword (the texts go to the memos),
// a dictionary its description (and "Actif" for the responsible lists 407 and 514), a reference
// table every column but the row key the program adds, a quote list every column.
QVector<GridColumn> gridColumns(int code, const Dataset& list);
// A keyword table: memos "Français"/"Anglais" and the print button.
bool isKeywordList(const Dataset& list);

} // namespace ChoiceLists
