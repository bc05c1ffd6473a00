#pragma once
// The provincial test world with an invoice and a dispatch to transfer: the prescription of the
// world invoiced (its reforestation line "PF" under number InvoiceNo) and sent (dispatch DispatchNo),
// and the seven exchange files laid in the agency's folder.
#include <QStringList>

#include "../sheets/ProvincialWorld.h"
#include "billing/AdministrativeValidation.h"
#include "billing/TransferSelection.h"

class TransferWorld : public ProvincialWorld {
public:
    explicit TransferWorld(Engine engine = Engine::Sqlite);

    static inline const QString InvoiceNo = QStringLiteral("0101070001");   // adviser "07" at 5-6
    static inline const QString DispatchNo = QStringLiteral("0101070002");
    qlonglong factureId = 0;

    TransferSelection invoice() const { return TransferLoading::invoice(main(), factureId); }
    TransferSelection dispatch() const
    {
        return TransferLoading::dispatch(main(), DispatchNo, TransferSelection::Destination::Administratif);
    }
    TransferCriteria criteria; // year 2023, both items skipped

    // The validation's messages as "record|message" texts.
    QStringList validate(const TransferSelection& selection, bool* allowed = nullptr);
};
