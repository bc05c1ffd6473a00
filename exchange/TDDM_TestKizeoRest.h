#pragma once
#include <QWidget>

// Created hidden at start-up; does no work when created.
class TDDM_TestKizeoRest : public QWidget {
    Q_OBJECT
public:
    explicit TDDM_TestKizeoRest(QWidget* parent = nullptr);

    // Downloads the owner's field-form record of that kind as the workbook to import; true when
    // the workbook is there.
    static bool download(QWidget* owner, const QString& sCurPresc, const QString& sCurNoAct, const QString& sNomProprio,
                         const QString& sCurIdLot, const QString& sType);
};

extern TDDM_TestKizeoRest* DDM_TestKizeoRest;
