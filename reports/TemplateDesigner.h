#pragma once
// The administrator's template designer: the template laid out for editing, the items that can be
// added, the selected item's properties, and saving back under the template's own name.
#include <QDialog>
#include <QDomDocument>
#include <QString>

#include "platform/SharedFile.h"

class KReportDataSource;
class KReportDesigner;
class KPropertyEditorView;

class TemplateDesigner : public QDialog {
    Q_OBJECT
public:
    // read: what was read of the file (document parsed from it); fields (taken over, may be null)
    // lists the columns the template can show.
    TemplateDesigner(const QString& templatePath, const QDomDocument& document, const SharedFile::Stamp& read,
                     KReportDataSource* fields, QWidget* parent = nullptr);

    KReportDesigner* designer() const { return designer_; }
    QString templatePath() const { return path_; }
    // Writes the template back under its name (replaced only once fully written), keeping all
    // that the user did not change; false after telling the user. A file that another workstation
    // saved since it was read is not written over: the user is told, the edits stay on screen.
    bool save();
    // Closing with unsaved changes asks first.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString path_;
    SharedFile::Stamp read_; // the file as read, then as last saved
    QDomDocument original_;  // the template as last read or saved
    QDomElement opened_;     // the designer's document at that moment
    KReportDesigner* designer_ = nullptr;
    KPropertyEditorView* properties_ = nullptr;
};
