#pragma once
// The corrections of a loaded invoice or dispatch, without a screen: the transfer window hands
// over what it shows (mode, loaded number, current line, selected rejection, typed class) and
// shows the messages. Each command's writes are one transaction on the main connection.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class InvoiceCorrections {
public:
    // The current row of the transfer window's lines (wwTravaux_sql, or Vo_select where the
    // destination says so).
    struct CurrentLine {
        qlonglong id = 0;
        QString noPresc, noRap, codeAct, codeInt, plot1, uniteC, rang;
    };

    explicit InvoiceCorrections(const QSqlDatabase& main) : db_(main) {}

    // "Retardé": invoice mode, the current line and the loaded invoice's lines sharing its
    // prescription, report and activity go back to "PE" without number; dispatch mode, the
    // prescription leaves the loaded dispatch. Lines of other invoices are never touched.
    // Answers the rows changed.
    int delay(bool modeEnvoi, const QString& loadedNumber, const CurrentLine& line) const;

    // "Transfert vers banque_f": the loaded invoice's history lines come back as current invoiced
    // lines under a new number of the agency's "AR" row (dated today); the invoice row follows
    // and the code's counter advances. Without an agency code (nullopt) nothing is done; the
    // window asks its confirmation first and gives "01" when its agency box is cancelled.
    struct HistoryReturn {
        std::optional<QString> agencyCode;
        qlonglong factureId = 0;          // the loaded invoice's Facture row
        bool linesFromHistory = false;    // the loaded lines were read from Banque_h
        QVector<qlonglong> lineIds;       // Banque_h.ID of the loaded lines
        QDate today;
    };
    // The new number, or empty when refused or cancelled (told).
    QString returnFromHistory(const HistoryReturn& in) const;

    // The date button: the prescription takes the registered lot's end, start or plan date as
    // the rejection message asks. sigga: the provincial validation database.
    bool correctDate(const QSqlDatabase& sigga, const QString& rejection, const CurrentLine& line) const;

    // The land-class button: the class of the current line of the loaded invoice (the prescribed
    // lines of the loaded dispatch's prescription), the typed class written as typed. A rejection
    // that names a prescribed line ("Classe de terrain prescrit …", prescribedWork its CODE_INT)
    // changes that line of Banque_t, whichever the mode. False, told, when no line changed.
    bool changeLandClass(bool modeEnvoi, const QString& loadedNumber, const QString& rejection,
                         const QString& prescribedWork, const CurrentLine& line, const QString& landClass) const;

    // "Changer ...": every line of the loaded invoice takes the envelope ("---": no invoice loaded,
    // nothing happens), the invoice is reloaded (reload), then "Modification terminée !!!". Rates
    // are left as they are.
    bool changeEnvelope(const QString& loadedNumber, const QString& envelope,
                        const std::function<void()>& reload = {}) const;

    static const QStringList& dateMessages();

private:
    QSqlDatabase db_;
};
