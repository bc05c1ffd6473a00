#pragma once
#include <QWidget>

// Created hidden at start-up; does no work when created.
class TInfo_exec : public QWidget {
    Q_OBJECT
public:
    explicit TInfo_exec(QWidget* parent = nullptr);
};

extern TInfo_exec* Info_exec;
