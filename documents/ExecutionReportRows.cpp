/*
 * Builds and stores the two print rows of an execution report. build() reads only the sources it
 * is given and the reference rows from PrintRows::References. It fills the main row with owner,
 * lot, prescription, up to five plant requests and the report's columns, adding derived values at
 * fixed points in the column walk. It fills the second row with up to four works lines, their
 * rates from the rate table and their amounts from LineAmounts, which are summed into totals.
 * write() inserts both rows, main first, in one transaction.
 */
#include "documents/ExecutionReportRows.h"

#include "billing/LineAmounts.h"
#include "platform/Dataset.h"
#include "sheets/InfoExecLayout.h"

namespace {

// numbered("ESS_PLAN", 3) gives "ESS_PLAN3"; every slot column name is built this way.
QString numbered(const char* name, int n) { return QLatin1String(name) + QString::number(n); }

using PrintRows::copy;

// The tree counts are whole numbers; anything else stops the print with the column's name.
qlonglong treeCount(const SourceRow& report, const char* column)
{
    // The text is trimmed before conversion, so " 120 " reads as 120, while "12.5" or "abc" throws
    // with the column's caption and the text as found.
    const QString text = report.text(QLatin1String(column)).trimmed();
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok)
        throw DatasetError(QStringLiteral("« %1 » du rapport (« %2 ») n'est pas un nombre entier de tiges : "
                                          "rien n'a été imprimé.")
                               .arg(InfoExecLayout::captionOf(QLatin1String(column)), text));
    return value;
}

} // namespace

const QStringList& ExecutionReportRows::reportColumns()
{
    // The names are split on single spaces, and build() relies on this order: derived columns are
    // written when the walk reaches NBR_SEMAN, P_NTM_NABA, DIAM_8CM and AUT_FAUN.
    static const QStringList columns = QStringLiteral(
        "QUAL_PL QU_SITE COMP_PL SUP_REB NB_PLANT_T DIAM_C SURF_RES_R SURF_RES_F NBTIGEFR NBT_R_F NBTIGEFF NBT_F_R "
        "NBR_SEMAN LARG_CH ESPA_CH VOL_ABAND NTM_NABAT VM_NABAT NT_NABAT COMP_H COMP_L QUALT_C QUALT_NB BLESSURE "
        "EFF_TRAIT OCC_AND BAND_COUP BAND_PIED DISP_D_C NB_M_SITE EQUIP PROF_PR PROF_SE DIST_FOS BAS_SED ETAT_FOS "
        "ETAT_PON SURF_RL LARG_EMP RG_ENL VOL_INTB PROD_APP QT_PROD RESP_BAND UNIF_EPAND FABRIQUANT DATE_TRAIT "
        "EXECUTANT PRES_ORIG RESP_EX CONFORME TYPE_DEBAR POT_ENTAIL NOUV_APPEL NBR_TOT_R NBR_TOT_F HAUT_ELAG "
        "NBR_TIG_T PROTECTEUR QTE_ARBF ESS_ARBF NBR_T_E_F NBR_T_E_R NBR_T_E_T P_TIG_E_F P_TIG_E_R P_TIG_E_T "
        "QTE_ARBV QTE_CHIC NBR_T_E_FT PC_ARB_B DATE_TR_F DATE_DEB_D DATE_DEB_F P_TIG_E_FT P_PREL_CH P_PREL_TOT "
        "PC_TI_RES QT_TI_RES PC_MORT P_COEF_R P_COEF_FT P_COEF_FI P_COEF_T REG_TI_R REG_TI_FI REG_TI_FT REG_TI_TOT "
        "TYPE_TER P_NTM_NABA COEFF_DIST TIGES_1M PAIE_DU ATTEST_ING AUG_Q_TI DIAM_8CM AUT_FAUN ARB_F_FSC ARB_R_FSC "
        "CHICO_FSC ILOTS_FSC GRO_D_FSC").split(QLatin1Char(' '));
    return columns;
}

ExecutionReportRows::Rows ExecutionReportRows::build(const QSqlDatabase& db, const ExecutionReportSources& s,
                                                     const QString& key)
{
    const PrintRows::References refs(db);
    const SourceRow& report = s.report;
    const QString number = report.text("No_presc");
    const QString reportNumber = report.text("No_rap");
    const SourceRow prescription = refs.prescription(number);
    const SourceRow municipality = refs.municipality(s.lot.text("Municip"));
    const SourceRow cadastre = refs.cadastralUnit(s.lot.text("Unite_c"));
    const SourceRow constants = refs.constants();

    Rows rows;
    // An agency value of "0312" gives the code "03"; a shorter value is kept as is.
    rows.agencyCode = municipality.text("Agence").left(2);
    WorkRow& main = rows.main;
    WorkRow& second = rows.second;

    // Both rows carry the same key, which ties a Paf_exec row to its Paf_exec2 row.
    second.set("RGUID", key);
    main.set("RGUID", key);
    main.set("NOM_OGC", constants.value("Nom_cie"));
    copy(main, s.owner,
         {{"NO_PROD", "No_prod"}, {"NO_ACT", "No_act"}, {"NOM_PROD", "Nom_prod"}, {"ADR_PROD", "Adresse"},
          {"VIL_PROD", "Municip"}, {"CODE_PROD", "Code_post"}, {"TELB_PROD", "Tel_bur"}, {"TELR_PROD", "Tel_res"},
          {"NAS_PROD", "NAS"}, {"REPRESENT", "Repres"}, {"TEL_REPRE", "Tel_rep"}});
    const SourceRow& lot = s.lot;
    PrintRows::fillLot(main, lot, municipality, cadastre);
    // CERTIFIE is written only when Paf_exec has that column.
    if (PrintRows::hasColumn(db, "Paf_exec", "CERTIFIE")) main.set("CERTIFIE", lot.value("Certifie"));
    copy(main, prescription,
         {{"SUPERF_P", "Punite"}, {"NO_PARC", "Pno_parc"}, {"LOT1", "Plot1"}, {"LOT2", "Plot2"}, {"LOT3", "Plot3"},
          {"LOT4", "Plot4"}, {"LOT5", "Plot5"}, {"OBJ_REB", "Objr"}});

    // Slot k is always the k-th request, so a request of another report leaves its slot empty
    // rather than shifting later ones. With requests [this, other, this], slots 1 and 3 are
    // filled. Only the first five requests are looked at.
    for (int k = 1; k <= 5 && k <= s.requests.size(); ++k) {
        const SourceRow& request = s.requests.at(k - 1);
        if (request.text("No_presc") != number || request.text("No_rap") != reportNumber) continue;
        main.set(numbered("ESS_PLAN", k), request.value("Essence"));
        main.set(numbered("NB_PLANT", k), request.value("Quantite_e"));
        main.set(numbered("AGE_PLANT", k), request.value("Age"));
        main.set(numbered("PROVENANC", k), request.value("Provenance"));
        main.set(numbered("PEPINIERE", k), request.value("Pepiniere"));
        main.set(numbered("TYPE_PL", k), request.value("Type_plant"));
        main.set(numbered("DENSITE", k), request.value("Densite"));
        main.set(numbered("ESPACEMEN", k), request.value("Espacement"));
        main.set(numbered("CODE_ACTR", k), request.value("Code_Act"));
        main.set(numbered("COD_STOCK", k), request.value("Code_stock"));
        const SourceRow species = refs.species(request.text("Essence"));
        // ESS_FRANC stays unset when the species is not in the reference table.
        if (species.found()) main.set(numbered("ESS_FRANC", k), species.value("Nom_ess"));
    }

    copy(main, report,
         {{"NO_PRESC", "No_presc"}, {"NO_RAP", "No_rap"}, {"DATE_EXC", "Date_exc"}, {"DATE_PL", "Date_pl"},
          {"DENS_PL", "Dens_pl"}});
    for (const QString& column : reportColumns()) {
        main.set(column, report.value(column));
        if (column == "NBR_SEMAN") {
            // PC_T_E_T is the sum of the two counts, with an empty one taken as 0. For NBT_R_F
            // "120" and NBT_F_R empty it is 120; when both are empty it is not set at all.
            const bool rf = !report.text("NBT_R_F").isEmpty();
            const bool fr = !report.text("NBT_F_R").isEmpty();
            if (rf || fr)
                main.set("PC_T_E_T", (rf ? treeCount(report, "NBT_R_F") : 0) + (fr ? treeCount(report, "NBT_F_R") : 0));
        } else if (column == "P_NTM_NABA") {
            // PCT_PRELEV repeats P_PREL_TOT, written when the walk reaches P_NTM_NABA.
            main.set("PCT_PRELEV", report.value("P_PREL_TOT"));
        } else if (column == "DIAM_8CM") {
            // Written once the snags and veterans are in the row; "0" counts as filled.
            const QString type = !main.text("QTE_CHIC").isEmpty()   ? QStringLiteral("C")
                                 : !main.text("QTE_ARBV").isEmpty() ? QStringLiteral("V")
                                                                    : QString();
            // When both counts are filled, QTE_CHIC wins and the type is "C".
            main.set("TYPE_ARB", type);
        } else if (column == "AUT_FAUN") {
            // The report's free text from Rap_mem is written as EXEC_MEMO at this point in the
            // walk.
            main.set("EXEC_MEMO", s.texts.value("Descrip"));
        }
    }
    // These three texts are written after all the report's columns.
    copy(main, s.texts, {{"DEROG_REG", "DEROG_REG"}, {"AJUST_PPMV", "AJUST_PPMV"}, {"JUST_PPMV", "JUST_PPMV"}});

    Decimal total, totalExec, totalTech;
    // A line of another report still takes its slot and pushes "" to polygonKeys, so
    // polygonKeys[k-1] always matches works slot k.
    for (int k = 1; k <= 4 && k <= s.works.size(); ++k) {
        const SourceRow& line = s.works.at(k - 1);
        if (line.text("No_presc") != number || line.text("No_rap") != reportNumber) {
            rows.polygonKeys << QString();
            continue;
        }
        rows.polygonKeys << line.text("Id_arc");
        const SourceRow rate = refs.rate(line.text("Env_budget"), line.text("Code_int"));
        // The rates shown depend on TEX_TEG: "T" prints the technical rate and exec 0, "E" prints
        // tech 0 and the subsidy rate, and "G" prints both rates. Any other type, or a code
        // missing from the rate table, leaves both unset.
        if (rate.found()) {
            const QString type = line.text("Tex_teg");
            const QString zero = QStringLiteral("0");
            if (type == "T" || type == "G") second.set(numbered("TAUX_TECH", k), rate.value("Taux_tech"));
            if (type == "E") second.set(numbered("TAUX_TECH", k), zero);
            if (type == "E" || type == "G") second.set(numbered("TAUX_EXEC", k), rate.value("Taux_subv"));
            if (type == "T") second.set(numbered("TAUX_EXEC", k), zero);
        }
        const SourceRow catalogue = refs.works(line.text("Code_int"));
        if (catalogue.found()) {
            second.set(numbered("CODE_ACT", k), catalogue.value("Code_act"));
            second.set(numbered("CODE_TRAV", k), catalogue.value("Code_trav"));
            second.set(numbered("DESC_TRA", k), catalogue.value("Traitement"));
        }
        // The amounts use the line's own rates, the printed rates the rate table's of today. The
        // line's total is its one amount, as its invoice gives it; its two sides add up to it.
        const LineAmounts::Parts amounts = LineAmounts::parts(line.value("Superficie"), line.value("Taux_tech"),
                                                              line.value("Taux_exec"), line.value("TEX_RED_E"),
                                                              line.value("TEX_RED_T"));
        second.set(numbered("UNITE", k), line.value("Superficie"));
        second.set(numbered("RED_EXEC", k), line.value("TEX_RED_E"));
        second.set(numbered("RED_TECH", k), line.value("TEX_RED_T"));
        // Each amount is converted to double only to be stored; the totals below add up the
        // Decimal values and convert once at the end.
        second.set(numbered("S_T_EXEC", k), amounts.execSubtotal.toDouble());
        second.set(numbered("S_T_TECH", k), amounts.techSubtotal.toDouble());
        second.set(numbered("T_EXEC", k), amounts.exec.toDouble());
        second.set(numbered("T_TECH", k), amounts.tech.toDouble());
        second.set(numbered("Total", k), amounts.amount.toDouble());
        second.set(numbered("TEX_BEN_T", k), line.value("TEX_BEN_T"));
        second.set(numbered("TEX_BEN_E", k), line.value("TEX_BEN_E"));
        second.set(numbered("TEX_TEG", k), line.value("TEX_TEG"));
        second.set(numbered("ENV_BUDG", k), line.value("Env_budget"));
        second.set(numbered("Classe_t", k), line.value("Classe_t"));
        second.set(numbered("No_fact", k), line.value("No_fact"));
        second.set(numbered("Cheque_c", k), line.value("Cheque_c"));
        // Only lines of this report add to the three totals, so MONT_TOT is the sum of the Total
        // slots that were filled.
        total += amounts.amount;
        totalExec += amounts.exec;
        totalTech += amounts.tech;
    }
    second.set("MONT_TOT", total.toDouble());
    second.set("MONT_TOT_E", totalExec.toDouble());
    second.set("MONT_TOT_T", totalTech.toDouble());
    return rows;
}

void ExecutionReportRows::write(const QSqlDatabase& db, const Rows& rows)
{
    // The main row is inserted first; both inserts share one transaction.
    inTransaction(db, [&] {
        PrintRows::insert(db, "Paf_exec", rows.main);
        PrintRows::insert(db, "Paf_exec2", rows.second);
    });
}
