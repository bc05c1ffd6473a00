// Stand, works and annex rows of the management plan: the stand rules they share (species names,
// heights and ages, volumes and shares, inventory, fauna, texts) and the per-work columns.
#include <QStringList>

#include "documents/PlanRowsPrivate.h"

namespace PlanRowsImpl {

namespace {

// The four species groups whose #_VOL columns shares sums; TOT is left out of the sum.
const char* const Groups[] = {"SE", "AR", "TP", "AF"};

// The inventory's species, in the order the annex lists them.
const char* const InventorySpecies[] = {"SAB", "EPB", "EPN", "EPO", "MEL", "THO", "PIB", "PIR", "PET",
                                        "PEB", "BOP", "BOJ", "ERS", "ERR", "ERP", "FRN", "CEP", "CHR",
                                        "HEG", "AUT", "PIG", "CET", "TIL", "FRA", "PRU", "SAL"};

// Example: name("Ess_fr", 3, "_si") gives "Ess_fr3_si".
QString name(const QString& prefix, int n, const char* suffix = "")
{
    return prefix + QString::number(n) + QLatin1String(suffix);
}

QByteArray columnName(const char* pattern, const char* group)
{
    // Every '#' is replaced, so columnName("#_VOL", "AR") gives "AR_VOL".
    return QByteArray(pattern).replace("#", group);
}

// A species name by the owner's language.
QString speciesName(const Rec& species, bool english) { return species.text(english ? "ESS_ANG" : "NOM_ESS"); }

// Column rules shared by the stand, works and annex rows of one stand. It holds references to the
// lookups, the context and the stand, so it is used only inside addStandRows, alongside them.
class StandColumns {
public:
    StandColumns(Lookups& lookups, const Context& c, const Stand& s) : lookups_(lookups), c_(c), s_(s) {}

    // S1 (and, when asked, the code columns of the annex row).
    void speciesNames(PlanRow& row, bool withCodes) const
    {
        // ESS_P holds three-character codes placed four apart, code n starting at 4n − 3, so "SAB
        // EPN BOP" gives SAB, EPN and BOP. A code past the end is empty and finds nothing. An
        // unknown code leaves its numbered column unset; the later columns are not renumbered.
        const QString codes = s_.stand.text("ESS_P");
        for (int n = 1; n <= 5; ++n) {
            const QString code = chars(codes, 4 * n - 3, 3);
            const Rec& species = lookups_.find("Essence", "CODE_ESS", "ID", code);
            if (!species.found) continue;
            row.set(name(QStringLiteral("Ess_franc"), n), speciesName(species, c_.english));
            if (withCodes) row.set(name(QStringLiteral("Ess_code"), n), code);
        }
    }

    // S3: names and codes of the secondary species, both optional.
    void secondarySpecies(PlanRow& row) const
    {
        // Same layout as ESS_P with up to six codes, written into Ess_frN_si and Ess_cN_si.
        const QString codes = s_.stand.text("ESS_P_SI");
        for (int n = 1; n <= 6; ++n) {
            const QString code = chars(codes, 4 * n - 3, 3);
            const Rec& species = lookups_.find("Essence", "CODE_ESS", "ID", code);
            if (!species.found) continue;
            row.setOptional(name(QStringLiteral("Ess_fr"), n, "_si"), speciesName(species, c_.english));
            row.setOptional(name(QStringLiteral("Ess_c"), n, "_si"), code);
        }
    }

    void typeName(PlanRow& row) const
    {
        // English owners get the stand type's PEUP_ANG and others its NOM; an unfound type clears
        // NOM_PEUP.
        copy(row, QStringLiteral("NOM_PEUP"), s_.type, c_.english ? "PEUP_ANG" : "NOM");
    }

    void density(PlanRow& row) const
    {
        // Takes characters 1 and 3 of DENSITE, so "AxB" gives "A" and "B"; a one-character text
        // gives "" for Densite2.
        const QString densite = s_.stand.text("DENSITE");
        row.set(QStringLiteral("Densite1"), chars(densite, 1, 1));
        row.set(QStringLiteral("Densite2"), chars(densite, 3, 1));
    }

    // S6: split only when the text has the separator.
    void height(PlanRow& row) const
    {
        // Example: "12\15" gives "12" and "15". A plain "12" goes whole to Hauteur1, and Hauteur2
        // is not set.
        const QString haut = s_.stand.text("HAUT");
        if (haut.contains(QLatin1Char('\\'))) {
            row.set(QStringLiteral("Hauteur1"), chars(haut, 1, 2));
            row.set(QStringLiteral("Hauteur2"), chars(haut, 4, 2));
        } else {
            row.set(QStringLiteral("Hauteur1"), haut);
        }
    }
    void age(PlanRow& row) const
    {
        // Example: "120\140" gives "120" and "140", taking up to five characters from character 5.
        // Without a backslash, Age2 is not set.
        const QString age = s_.stand.text("AGE");
        if (age.contains(QLatin1Char('\\'))) {
            row.set(QStringLiteral("Age1"), chars(age, 1, 3));
            row.set(QStringLiteral("Age2"), chars(age, 5, 5));
        } else {
            row.set(QStringLiteral("Age1"), age);
        }
    }

    // S7 into the given columns (SE, AR, TP, AF, TOT).
    void volumes(PlanRow& row, const QStringList& columns) const
    {
        // columns must hold five names in group order SE, AR, TP, AF, TOT. A missing area or
        // volume counts as zero. SUPERF 2.5 and SE_VOL 45 give 112.5, written as "112".
        const Decimal area = s_.stand.numberOrZero("SUPERF");
        const char* const sources[] = {"SE_VOL", "AR_VOL", "TP_VOL", "AF_VOL", "TOT_VOL"};
        for (int i = 0; i < 5; ++i)
            row.set(columns.at(i), PlanRowBuilder::standVolume(area, s_.stand.numberOrZero(sources[i])));
    }

    // S8.
    void shares(PlanRow& row) const
    {
        // The sum covers the four groups but not TOT_VOL. SE 30 and AR 90 give a sum of 120, then
        // Vol_se_pc 25 and Vol_ar_pc 75; TP and AF at 0 write no cell.
        Decimal sum;
        for (const char* g : Groups) sum += s_.stand.numberOrZero(columnName("#_VOL", g).constData());
        for (const char* g : Groups) {
            const auto share =
                PlanRowBuilder::volumeShare(s_.stand.numberOrZero(columnName("#_VOL", g).constData()), sum);
            if (share) row.set(QStringLiteral("Vol_%1_pc").arg(QString::fromLatin1(g).toLower()), *share);
        }
    }

    // S9.
    void diameters(PlanRow& row) const
    {
        // Only positive diameters are written; a zero, empty or missing one leaves its column
        // unset.
        const char* const sources[] = {"SE_DIAM_M", "AR_DIAM_M", "TP_DIAM_M", "AF_DIAM_M", "TT_DIAM_M"};
        const char* const columns[] = {"Diam_se", "Diam_ar", "Diam_tp", "Diam_af", "Diam_tot"};
        for (int i = 0; i < 5; ++i) {
            const Decimal d = s_.stand.numberOrZero(sources[i]);
            if (Decimal() < d) row.set(QLatin1String(columns[i]), d.toString());
        }
    }

    // S10.
    void inventoryStock(PlanRow& row) const
    {
        // Without an inventory record, neither column is set. Stock_tot also needs a numeric
        // STOCK_TOT.
        if (!s_.inventory.found) return;
        if (const auto stock = s_.inventory.number("STOCK_TOT")) row.set(QStringLiteral("Stock_tot"), stock->toString());
        copy(row, QStringLiteral("Type_inv"), s_.inventory, "TYPE_INV");
    }

    // S11; withFirst13: Faune1 to Faune12 (the works row writes 13 to 16 apart, earlier).
    void fauna(PlanRow& row, bool upTo12, bool from13) const
    {
        // upTo12 selects Faune1 to Faune12 and from13 selects Faune13 to Faune16. Each source
        // column is the target name in upper case, so "Faune9" reads FAUNE9.
        for (int n = 1; n <= 16; ++n) {
            const QString column = name(QStringLiteral("Faune"), n);
            const QByteArray source = column.toUpper().toLatin1();
            if (n <= 12 && !upTo12) continue;
            if (n > 12 && !from13) continue;
            // Faune9 to Faune12 are set only when the source is numeric: 2.5 gives "2" and 3.5
            // gives "4".
            if (n >= 9 && n <= 12) {
                // Read as a whole number, a decimal's half going to the even neighbour.
                if (const auto v = s_.stand.number(source.constData()))
                    row.set(column, v->roundedHalfEven(0).toString(0));
            } else {
                // Faune13 to Faune16 are optional in the target table; the others are copied as
                // text.
                copy(row, column, s_.stand, source.constData(), n > 12);
            }
        }
    }

    // S12, the optional text columns.
    void optionalTexts(PlanRow& row) const
    {
        // Without a stand text record, none of these five cells is written.
        if (!s_.texts.found) return;
        copy(row, QStringLiteral("Memo_faun"), s_.texts, "MEMO_FAUN", true);
        copy(row, QStringLiteral("Memo_ppmv"), s_.texts, "MEMO_PPMV", true);
        copy(row, QStringLiteral("Memo_faun2"), s_.texts, "MEMO_FAU2", true);
        copy(row, QStringLiteral("Memo_faun3"), s_.texts, "MEMO_FAU3", true);
        copy(row, QStringLiteral("Memo_faun4"), s_.texts, "MEMO_FAU4", true);
    }

    void ownerAndLot(PlanRow& row) const
    {
        // The leading key columns of every stand, works and annex row.
        row.set(QStringLiteral("RGUID"), c_.jobKey);
        copy(row, QStringLiteral("NO_ACT"), c_.owner, "NO_ACT");
        copy(row, QStringLiteral("NO_PROP"), c_.lot, "NO_PROP");
        copy(row, QStringLiteral("NO_PROD"), c_.owner, "NO_PROD");
    }

private:
    Lookups& lookups_;
    const Context& c_;
    const Stand& s_;
};

// The four groups plus TOT. They name the Vol_ha_ and St_ columns in lower case, as in
// "Vol_ha_tot".
const char* const VolumeGroups[] = {"SE", "AR", "TP", "AF", "TOT"};

// Volumes per hectare of each species group and the stand's volumes.
void volumeColumns(PlanRow& row, const StandColumns& sc, const Rec& st)
{
    // Vol_ha_* take the per-hectare volumes as text. Vol_* take them multiplied by the area,
    // rounded by standVolume.
    for (const char* g : VolumeGroups) {
        const QByteArray source = QByteArray(g) + "_VOL";
        copy(row, QStringLiteral("Vol_ha_%1").arg(QString::fromLatin1(g).toLower()), st, source.constData());
    }
    sc.volumes(row, {"Vol_se", "Vol_ar", "Vol_tp", "Vol_af", "Vol_tot"});
}

// Stocking, cover, mortality and regeneration shares.
void stockingColumns(PlanRow& row, const Rec& st)
{
    // Shared by the stand and annex rows; the works row writes none of these.
    copy(row, QStringLiteral("Stock"), st, "STOCK");
    copy(row, QStringLiteral("Couv"), st, "COUV");
    copy(row, QStringLiteral("Mortalite"), st, "MORT");
    copy(row, QStringLiteral("Pourc_r_r"), st, "REG_R_F");
    copy(row, QStringLiteral("Pourc_r_f"), st, "REG_F_R");
}

// One row per stand record, appended by addStandRows before its works and annex rows.
PlanRow standRow(const StandColumns& sc, const Context& c, const Stand& s)
{
    const Rec& st = s.stand;
    PlanRow row;
    sc.ownerAndLot(row);
    copy(row, QStringLiteral("NOM"), c.owner, "NOM_PROD");
    copy(row, QStringLiteral("NO_PEUP"), st, "NO_PEUP");
    copy(row, QStringLiteral("CODE_PEUP"), st, "NOM_P");
    copy(row, QStringLiteral("Ess_princ"), st, "ESS_P");
    copy(row, QStringLiteral("NO_CARTE"), c.lot, "FEUILLET");
    copy(row, QStringLiteral("NO_PHOTO"), c.lot, "NO_PHOTO1");
    copy(row, QStringLiteral("NO_PHOTO2"), c.lot, "NO_PHOTO2");
    copy(row, QStringLiteral("ORIG_PEUP"), st, "ORIG_PEUP", true);
    copy(row, QStringLiteral("CLASSE_T"), s.type, "C_TERRAIN");
    sc.typeName(row);
    sc.speciesNames(row, false);
    sc.secondarySpecies(row);
    // Ess_franc holds the joined species names built in addStandRows, each with a leading space;
    // Ess_franc1 to Ess_franc5 come from speciesNames.
    row.set(QStringLiteral("Ess_franc"), s.speciesText);
    copy(row, QStringLiteral("Superficie"), st, "SUPERF");
    sc.density(row);
    sc.height(row);
    sc.age(row);
    copy(row, QStringLiteral("TYPE_ECO"), st, "TYPE_ECO", true);
    copy(row, QStringLiteral("Ess_p_si"), st, "ESS_P_SI", true);
    copy(row, QStringLiteral("Reg_res"), st, "REG_RES", true);
    copy(row, QStringLiteral("Comph"), st, "COMPH", true);
    copy(row, QStringLiteral("Compl"), st, "COMPL", true);
    stockingColumns(row, st);
    copy(row, QStringLiteral("Peup_memo"), s.texts, "MEMO_PEUP");
    copy(row, QStringLiteral("Trav_memo"), s.texts, "MEMO_TRAV");
    copy(row, QStringLiteral("Faun_memo"), s.texts, "MEMO_FAUN");
    sc.optionalTexts(row);
    volumeColumns(row, sc, st);
    // The per-group St_ columns; the total reads TOT_SURF.
    const char* const surfaces[] = {"SE_SURFT", "AR_SURFT", "TP_SURFT", "AF_SURFT", "TOT_SURF"};
    for (int i = 0; i < 5; ++i)
        copy(row, QStringLiteral("St_%1").arg(QString::fromLatin1(VolumeGroups[i]).toLower()), st, surfaces[i]);
    sc.shares(row);
    sc.diameters(row);
    sc.inventoryStock(row);
    // All sixteen fauna columns in one pass.
    sc.fauna(row, true, true);
    copyLotList(row, c.lotList);
    return row;
}

// Columns of the work line and its catalogue record, shared by the works and annex rows.
struct Work {
    Rec line, catalogue, texts;
};

// English owners get the work's ANGLAIS text and others its FRANCAIS text.
QString workText(const Work& w, bool english) { return w.texts.text(english ? "ANGLAIS" : "FRANCAIS"); }

// One row per works line of the stand. The stand's description is repeated, and the line's own
// columns come last.
PlanRow worksRow(const StandColumns& sc, const Context& c, const Stand& s, const Work& w)
{
    const Rec& st = s.stand;
    PlanRow row;
    sc.ownerAndLot(row);
    copy(row, QStringLiteral("NOM"), c.owner, "NOM_PROD");
    copy(row, QStringLiteral("MUNICIPAL"), c.municipality, "NOM_MUNIC");
    copy(row, QStringLiteral("CADASTRE"), c.cadastre, "NOM_CADAS");
    copy(row, QStringLiteral("CODE_MUNI"), c.municipality, "CODE_MUNIC");
    copy(row, QStringLiteral("CODE_CADAS"), c.cadastre, "CODE_CADAS");
    row.set(QStringLiteral("CODE_RANG"), chars(c.lot.text("RANG"), 1, 2));
    row.set(QStringLiteral("NOM_RANG"), chars(c.lot.text("RANG"), 4, 20));
    copy(row, QStringLiteral("LOT"), c.lot, "LOT");
    row.set(QStringLiteral("NO_PAF"), c.planNumber);
    copy(row, QStringLiteral("NO_CARTE"), c.lot, "FEUILLET");
    copy(row, QStringLiteral("NO_PEUP"), st, "NO_PEUP");
    copy(row, QStringLiteral("CODE_PEUP"), st, "NOM_P");
    sc.typeName(row);
    copy(row, QStringLiteral("Ess_princ"), st, "ESS_P");
    sc.speciesNames(row, false);
    sc.secondarySpecies(row);
    row.set(QStringLiteral("Ess_franc"), s.speciesText);
    copy(row, QStringLiteral("TYPE_ECO"), st, "TYPE_ECO", true);
    copy(row, QStringLiteral("Superficie"), st, "SUPERF");
    sc.density(row);
    sc.height(row);
    copy(row, QStringLiteral("ORIG_PEUP"), st, "ORIG_PEUP", true);
    sc.age(row);
    copy(row, QStringLiteral("Comph"), st, "COMPH", true);
    copy(row, QStringLiteral("Compl"), st, "COMPL", true);
    // The TP group's volume per hectare goes to Vol_pt in this table.
    copy(row, QStringLiteral("Vol_se"), st, "SE_VOL");
    copy(row, QStringLiteral("Vol_ar"), st, "AR_VOL");
    copy(row, QStringLiteral("Vol_pt"), st, "TP_VOL");
    copy(row, QStringLiteral("Vol_af"), st, "AF_VOL");
    copy(row, QStringLiteral("Vol_tot"), st, "TOT_VOL");
    // The stand totals go to the _t columns, because Vol_se to Vol_tot hold per-hectare volumes in
    // this table.
    sc.volumes(row, {"Vol_se_t", "Vol_ar_t", "Vol_tp_t", "Vol_af_t", "Vol_tot_t"});
    copy(row, QStringLiteral("St_tot"), st, "TOT_SURF");
    // Two calls put Faune13–16 before Ess_p_si and Faune1–12 after it in the row's writing order.
    sc.fauna(row, false, true);
    copy(row, QStringLiteral("Ess_p_si"), st, "ESS_P_SI", true);
    sc.fauna(row, true, false);
    sc.inventoryStock(row);
    copy(row, QStringLiteral("Traitement"), w.catalogue, "TRAITEMENT");
    // Without a Mem_trav record, no Memo_trait cell is written at all.
    if (w.texts.found) row.set(QStringLiteral("Memo_trait"), workText(w, c.english));
    copy(row, QStringLiteral("Peup_memo"), s.texts, "MEMO_PEUP");
    copy(row, QStringLiteral("Faun_memo"), s.texts, "MEMO_FAUN");
    copy(row, QStringLiteral("Desc_memo"), s.texts, "MEMO_TRAV");
    copy(row, QStringLiteral("Zone_aff"), s.texts, "MEMO_PPMV");
    sc.optionalTexts(row);
    // The property's works memo, which build read before the stand rows.
    copy(row, QStringLiteral("Trav_prop"), c.propertyTexts, "MEMO_TRAV");
    copy(row, QStringLiteral("Superf_tr"), w.line, "SUPERF_P");
    copy(row, QStringLiteral("Priorite"), w.line, "PRIORITE");
    copy(row, QStringLiteral("Programme"), w.line, "PROGRAM");
    copyLotList(row, c.lotList);
    return row;
}

// The inventory text of the annex ("SAB 12.5/15 BOP 3/12  ") and its basal-area total.
void inventoryText(PlanRow& row, const Stand& s)
{
    // Without inventory, the annex shows the species names instead and writes no TOT_ST.
    if (!s.inventory.found) {
        row.set(QStringLiteral("Ess_franc"), s.speciesText);
        return;
    }
    QString text;
    Decimal total;
    // Every species' area counts toward the total, but only positive ones are listed, as code,
    // area, '/' and height. SAB is followed by one space, the others by two: ST_SAB 12.5, HAUT_SAB
    // 15, ST_BOP 3 and HAUT_BOP 12 give "SAB 12.5/15 BOP 3/12  " and a total of 15.5.
    for (const char* code : InventorySpecies) {
        const QByteArray st = QByteArray("ST_") + code;
        const QByteArray haut = QByteArray("HAUT_") + code;
        const Decimal area = s.inventory.numberOrZero(st.constData());
        total += area;
        if (!(Decimal() < area)) continue;
        text += QLatin1String(code) + QLatin1Char(' ') + area.toString() + QLatin1Char('/') +
                s.inventory.numberOrZero(haut.constData()).toString() +
                (qstrcmp(code, "SAB") == 0 ? QStringLiteral(" ") : QStringLiteral("  "));
    }
    row.set(QStringLiteral("TOT_ST"), total.toString());
    row.set(QStringLiteral("Ess_franc"), text);
}

// One row per works line with w set, or one row with w null for a stand without works lines, in
// which case the work columns are not written.
PlanRow annexRow(const StandColumns& sc, const Context& c, const Stand& s, const Work* w)
{
    const Rec& st = s.stand;
    const Rec& lot = c.lot;
    PlanRow row;
    sc.ownerAndLot(row);
    row.set(QStringLiteral("NO_PAF"), c.planNumber);
    copy(row, QStringLiteral("NOM"), c.owner, "NOM_PROD");
    copy(row, QStringLiteral("ADRESSE"), c.owner, "ADRESSE");
    copy(row, QStringLiteral("VILLE"), c.owner, "MUNICIP");
    copy(row, QStringLiteral("CODE_POST"), c.owner, "CODE_POST");
    copy(row, QStringLiteral("REPRESENT"), c.owner, "REPRES");
    copy(row, QStringLiteral("TEL_RES"), c.owner, "TEL_RES");
    copy(row, QStringLiteral("TEL_BUR"), c.owner, "TEL_BUR");
    placeColumns(row, c);
    copy(row, QStringLiteral("Feuillet"), lot, "FEUILLET");
    copy(row, QStringLiteral("Photo"), lot, "NO_PHOTO1");
    copy(row, QStringLiteral("Tenure"), lot, "TENURE");
    copy(row, QStringLiteral("Prod_for"), c.propertyTexts, "OBJECTIF1");
    copy(row, QStringLiteral("Objectif2"), c.propertyTexts, "OBJECTIF2", true);
    copy(row, QStringLiteral("Prod_arb"), c.propertyTexts, "OBJECTIF3");
    copy(row, QStringLiteral("Prod_acer"), c.propertyTexts, "OBJECTIF4");
    copy(row, QStringLiteral("Prod_faun"), c.propertyTexts, "OBJECTIF5");
    copy(row, QStringLiteral("Prod_recr"), c.propertyTexts, "OBJECTIF6");
    copy(row, QStringLiteral("Rem_obj"), c.propertyTexts, "MEMO_OBJ");
    copy(row, QStringLiteral("Rem_sign"), c.propertyTexts, "MEMO_GEN");
    copy(row, QStringLiteral("Trav_prop"), c.propertyTexts, "MEMO_TRAV");
    copy(row, QStringLiteral("ING_FOR"), c.constants, "NOM_TRANS");
    copy(row, QStringLiteral("VALIDE"), lot, "DATE_PSG");
    row.set(QStringLiteral("Date_prise"), c.reportDate);
    if (c.technician) row.set(QStringLiteral("Tech_for"), *c.technician);
    copyLotList(row, c.lotList);
    // The lot list's total areas per class go to Sup_t_b, Sup_t_a and so on, each only when
    // numeric. An unfound list writes none of them.
    for (const char* g : {"B", "A", "T", "R", "P"}) {
        const QByteArray column = QByteArray("SUP_T_") + g;
        if (const auto v = c.lotList.found ? c.lotList.number(column.constData()) : std::nullopt)
            row.set(QStringLiteral("Sup_t_%1").arg(QString::fromLatin1(g).toLower()), v->toString());
    }
    copy(row, QStringLiteral("NO_PEUP"), st, "NO_PEUP");
    copy(row, QStringLiteral("CODE_PEUP"), st, "NOM_P");
    copy(row, QStringLiteral("ORIG_PEUP"), st, "ORIG_PEUP");
    copy(row, QStringLiteral("ORIG_INV"), st, "ORIG_INV");
    copy(row, QStringLiteral("TYPE_ECO"), st, "TYPE_ECO", true);
    copy(row, QStringLiteral("Ess_p_si"), st, "ESS_P_SI", true);
    copy(row, QStringLiteral("Comph"), st, "COMPH", true);
    copy(row, QStringLiteral("Compl"), st, "COMPL", true);
    sc.typeName(row);
    copy(row, QStringLiteral("Ess_princ"), st, "ESS_P");
    sc.speciesNames(row, true);
    sc.secondarySpecies(row);
    inventoryText(row, s);
    copy(row, QStringLiteral("Superficie"), st, "SUPERF");
    sc.density(row);
    // The annex splits height and age at fixed places, separator or not.
    row.set(QStringLiteral("Hauteur1"), chars(st.text("HAUT"), 1, 2));
    row.set(QStringLiteral("Hauteur2"), chars(st.text("HAUT"), 4, 2));
    row.set(QStringLiteral("Age1"), chars(st.text("AGE"), 1, 3));
    row.set(QStringLiteral("Age2"), chars(st.text("AGE"), 5, 3));
    stockingColumns(row, st);
    copy(row, QStringLiteral("Reg_ecol"), lot, "REG_ECOL");
    copy(row, QStringLiteral("Peup_memo"), s.texts, "MEMO_PEUP");
    copy(row, QStringLiteral("Desc_memo"), s.texts, "MEMO_TRAV");
    copy(row, QStringLiteral("Zone_aff"), s.texts, "MEMO_PPMV");
    copy(row, QStringLiteral("Faun_memo"), s.texts, "MEMO_FAUN");
    sc.optionalTexts(row);
    volumeColumns(row, sc, st);
    // Written only when numeric, unlike the stand row's plain text copy.
    if (const auto v = st.number("TOT_SURF")) row.set(QStringLiteral("St_tot"), v->toString());
    // Sums of the NBT_M columns, with missing values counting as 0. SE plus AR make the resinous
    // value and TP plus AF the broadleaf one: 800 + 200 and 300 + 100 give 1000, 400 and 1400.
    const Decimal resinous = st.numberOrZero("SE_NBT_M") + st.numberOrZero("AR_NBT_M");
    const Decimal broadleaf = st.numberOrZero("TP_NBT_M") + st.numberOrZero("AF_NBT_M");
    row.set(QStringLiteral("Tige_r_ha"), resinous.toString());
    row.set(QStringLiteral("Tige_f_ha"), broadleaf.toString());
    row.set(QStringLiteral("Tige_t_ha"), (resinous + broadleaf).toString());
    // Missing regeneration values count as 0 and are still written, as is their sum.
    const Decimal regRes = st.numberOrZero("REG_RES");
    const Decimal regFeu = st.numberOrZero("REG_FEU");
    row.set(QStringLiteral("T_reg_res"), regRes.toString());
    row.set(QStringLiteral("T_reg_feu"), regFeu.toString());
    row.set(QStringLiteral("T_reg_tot"), (regRes + regFeu).toString());
    sc.diameters(row);
    sc.fauna(row, true, true);
    sc.inventoryStock(row);
    // The work columns come last, and only for an annex row tied to a works line.
    if (w) {
        copy(row, QStringLiteral("Traitement"), w->catalogue, "TRAITEMENT");
        if (w->texts.found) row.set(QStringLiteral("Memo_trait"), workText(*w, c.english));
        copy(row, QStringLiteral("Code_act"), w->catalogue, "CODE_ACT");
        copy(row, QStringLiteral("Code_trav"), w->catalogue, "CODE_TRAV");
        copy(row, QStringLiteral("Superf_tr"), w->line, "SUPERF_P");
        copy(row, QStringLiteral("Priorite"), w->line, "PRIORITE");
        copy(row, QStringLiteral("Programme"), w->line, "PROGRAM");
    }
    return row;
}

} // namespace

// Each statement takes the rows whose ID_PEUP belongs to a stand of the lot, in ID order. Texts
// and inventory keep the first row per stand; works lines keep all rows, in that order.
LotStands LotStands::read(const QSqlDatabase& db, const QString& idProp)
{
    // The table name is spliced into the statement text; idProp is bound.
    auto ofLot = [&](const char* table) {
        return select(db, QStringLiteral("SELECT * FROM %1 WHERE ID_PEUP IN (SELECT ID_PEUP FROM Inf_peup "
                                         "WHERE ID_PROP = ?) ORDER BY ID").arg(QLatin1String(table)),
                      {idProp});
    };
    auto firstOfEach = [](const QVector<Rec>& records) {
        QHash<QString, Rec> first;
        // Keys are the ID_PEUP text, and a later row for the same stand is ignored.
        for (const Rec& r : records)
            if (!first.contains(r.text("ID_PEUP"))) first.insert(r.text("ID_PEUP"), r);
        return first;
    };
    LotStands lot;
    lot.texts = firstOfEach(ofLot("Mem_peup"));
    lot.inventory = firstOfEach(ofLot("Inf_inv"));
    for (const Rec& r : ofLot("Banque_t")) lot.lines[r.text("ID_PEUP")].append(r);
    return lot;
}

void addStandRows(Lookups& lookups, const Context& c, const LotStands& lotStands, const Rec& standRecord,
                  PlanRowSet& rows)
{
    Stand s;
    s.stand = standRecord;
    const QString id = standRecord.text("ID_PEUP");
    // Stand type and species come through the memo, so a code repeated across stands is read once.
    s.type = lookups.find("Peuple", "CODE_PEUP", "ID", standRecord.text("NOM_P"));
    // A stand with no text or inventory row gets a default Rec, not found, which every reader
    // treats as empty.
    s.texts = lotStands.texts.value(id);
    s.inventory = lotStands.inventory.value(id);
    const QString codes = standRecord.text("ESS_P");
    // Same code layout as speciesNames. Each found name is trimmed and appended after a space, so
    // two names give " name1 name2".
    for (int n = 1; n <= 5; ++n) {
        const Rec& species = lookups.find("Essence", "CODE_ESS", "ID", chars(codes, 4 * n - 3, 3));
        if (species.found) s.speciesText += QLatin1Char(' ') + speciesName(species, c.english).trimmed();
    }
    // sc holds references to s and c, which both outlive it here.
    const StandColumns sc(lookups, c, s);
    rows.peup.append(standRow(sc, c, s));
    const QVector<Rec> lines = lotStands.lines.value(id);
    // A stand without works lines still gets one annex row.
    if (lines.isEmpty()) {
        rows.ann.append(annexRow(sc, c, s, nullptr));
        return;
    }
    // Each works line, in ID order, gives one works row and one annex row.
    for (const Rec& line : lines) {
        Work w;
        w.line = line;
        const QString code = line.text("CODE_INT");
        // The catalogue record and the Mem_trav text are both matched on the line's CODE_INT; an
        // empty code finds neither.
        w.catalogue = lookups.find("TRAVAUX", "CODE_INT", "CODE_INT", code);
        w.texts = lookups.find("Mem_trav", "CODE_INT", "ID", code);
        rows.trav.append(worksRow(sc, c, s, w));
        rows.ann.append(annexRow(sc, c, s, &w));
    }
}

} // namespace PlanRowsImpl
