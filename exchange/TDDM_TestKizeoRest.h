#pragma once
#include <QWidget>

// Created hidden at start-up; does no work when created.
class TDDM_TestKizeoRest : public QWidget {
    Q_OBJECT
public:
    explicit TDDM_TestKizeoRest(QWidget* parent = nullptr);
};

extern TDDM_TestKizeoRest* DDM_TestKizeoRest;
