#pragma once
#include <QWidget>

// Created hidden at start-up; does no work when created.
class TImportPlanGestSelPeup : public QWidget {
    Q_OBJECT
public:
    explicit TImportPlanGestSelPeup(QWidget* parent = nullptr);
};

extern TImportPlanGestSelPeup* ImportPlanGestSelPeup;
