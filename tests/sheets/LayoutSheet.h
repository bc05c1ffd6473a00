#pragma once
// A small record sheet of the tests' own, built as the real sheets are: a panel, two group boxes,
// a caption with its editor, four further editors and a further label, a date, a check box, a
// radio group, and a tab page.
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "platform/Dataset.h"
#include "sheets/SheetBuilder.h"

class LayoutSheet {
public:
    LayoutSheet();
    ~LayoutSheet();
    QWidget* sheet() const { return sheet_.get(); }
    QWidget* w(const QString& name) const { return built_.widget(name); }
    QString dataRoot() const { return root_.path(); }

private:
    QTemporaryDir root_;
    Dataset rows_;
    std::unique_ptr<QWidget> sheet_;
    SheetBuilder::Built built_;
};
