#pragma once
#include <QWidget>

// Created hidden at start-up; does no work when created.
class TInfo_pres : public QWidget {
    Q_OBJECT
public:
    explicit TInfo_pres(QWidget* parent = nullptr);
};

extern TInfo_pres* Info_pres;
