#include "reports/TRapports.h"

#include <QDialog>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/Messages.h"
#include "reports/ReportPreview.h"
#include "reports/ReportRenderer.h"
#include "reports/TemplateDesigner.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"

TRapports* Rapports = nullptr;

TRapports::TRapports(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Rapports"));
    setWindowTitle(QStringLiteral("Kaldo Forestier pour Windows - Programmation des travaux"));
    Rapports = this;
}

void TRapports::InitRapports(QObject*, const QString& Choix_rap, const QString& Mrequete, const QString& Mtravaux,
                             const QString& Mtitre, const QString& Mordre, const QString& Metat, const QString& Mprog,
                             const QString& Menv_b, bool Ok_archive, const QString& Autre_rtm)
{
    CatalogueSettings settings;
    settings.db = db_.isValid() ? db_ : (DataModule1 ? DataModule1->ADOConnection_kaldo() : QSqlDatabase());
    settings.dataRoot = Global_v::Path_geomatique;
    settings.imagesRoot = Global_v::Path_images;
    settings.administrator = Global_v::Mode_administrateur;
    settings.mapResult = Global_v::Resultat_carte;
    settings.selectionKey = Global_v::Cle_session;
    settings.layers = {Global_v::Layer_lot, Global_v::Layer_peuplement, Global_v::Layer_prescription,
                       Global_v::Layer_travaux};
    const CatalogueRequest request{Choix_rap, Mrequete, Mtravaux, Mtitre, Mordre, Metat, Mprog, Menv_b, Ok_archive,
                                   Autre_rtm};
    outcome_ = ReportCatalogue(settings).run(request, *this, map_);
}

void TRapports::design(const CataloguePrint& print)
{
    TemplateDesigner designer(print.answer().templatePath, print.document(), print.createDataSource(),
                              parentWidget());
    designer.exec();
}

void TRapports::preview(const CataloguePrint& print)
{
    QString error;
    std::unique_ptr<RenderedReport> pages = print.render(&error);
    if (!pages) {
        Messages::show(error);
        return;
    }
    ReportPreview dialog(print.title(), std::move(pages), [&print](QPrinter& p) { return print.printOn(p); },
                         parentWidget());
    dialog.exec();
}

void TRapports::programming(const ConditionText::Bound& statement)
{
    Dataset* prog = DataModule1 ? DataModule1->wwSql_prog : nullptr;
    if (!prog) return;
    // The dataset binds named values: the statement's "?" become :P1, :P2, …
    QString sql;
    int n = 0;
    for (const QChar c : statement.text) sql += c == '?' ? QStringLiteral(":P%1").arg(++n) : QString(c);
    try {
        prog->close();
        prog->setSql(sql);
        for (int i = 0; i < statement.values.size(); ++i) prog->setParam(QStringLiteral("P%1").arg(i + 1), statement.values[i]);
        prog->open();
        prog->first();
    } catch (const DatasetError& e) {
        Messages::show(QStringLiteral("La programmation des travaux ne peut pas être lue : ") + e.text);
        return;
    }
    QDialog window(parentWidget());
    window.setWindowTitle(windowTitle());
    auto* layout = new QVBoxLayout(&window);
    grid_ = new QTableView(&window);
    grid_->setModel(new DatasetModel(prog, grid_));
    grid_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid_);
    window.resize(1000, 600);
    window.exec();
    grid_ = nullptr;
}
