#pragma once
#include <QWidget>

// Created hidden at start-up; does no work when created.
class TInfo_const : public QWidget {
    Q_OBJECT
public:
    explicit TInfo_const(QWidget* parent = nullptr);
};

extern TInfo_const* Info_const;
