#pragma once
#include <QWidget>

// Created hidden at start-up; does no work when created.
class TDDM_DevisOperation : public QWidget {
    Q_OBJECT
public:
    explicit TDDM_DevisOperation(QWidget* parent = nullptr);
};

extern TDDM_DevisOperation* DDM_DevisOperation;
