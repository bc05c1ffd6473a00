#pragma once
// The report codes of the lists and works reports: for each, its template, the report component
// that prints it, that component's paper and the user name of the pipeline its rows come through.
// Pure rules, no database and no file access.
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QVector>

namespace CatalogueCodes {

enum class Kind {
    Unknown,     // no template: "Formulaire … inexistant"
    List,        // P, L, A, M, C, E, X: one statement over the main tables
    WorksList,   // RT1, RT6, RT7, RT9: Tmp_rap2 by column groups
    ByInvoice,   // RT5: Tmp_rap1 by invoice columns
    Summary,     // RT2, RT4, RT8: Tmp_rap1 of sums
    Plants,      // RP1: Rap_pl1; RP2: the invoiced plants statement
    History,     // HP1: Tmp_rap3
    Programming  // PRG: the works programming grid, no template
};

struct Code {
    QString code;          // as given, upper case
    Kind kind = Kind::Unknown;
    QString component;     // "ppReport1" … "ppReport7"; empty for PRG
    QString templateName;  // without ".rtm"; empty when the code has none
    QString pipeline;      // user name of the component's pipeline ("BDEPipeline1", "BDBPipeline7")
    QPageSize::PageSizeId paper = QPageSize::Letter;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    bool letter = false;   // one page per record
    bool labels = false;   // three labels side by side per detail row
    QChar listLetter;      // list codes: first character
    // The report's name, printed as the heading of a template that two reports share ("Titre_rapport").
    QString title;
    // Captions of that template that read otherwise in this report (printed, never saved into it).
    QVector<QPair<QString, QString>> captions;
};

Code lookup(const QString& code);

// The report as the user chose it, by the lists menu's items: "Liste des peuplements",
// "Liste des travaux, Suivi des travaux"; empty for a code no item gives.
QString caption(const Code& code);

// The 24 template names, in the order of the catalogue.
QStringList templateNames();

// Paper of a component by name ("Legal", "Letter", "A4", "Legal landscape").
QString paperName(const Code& code);

} // namespace CatalogueCodes
