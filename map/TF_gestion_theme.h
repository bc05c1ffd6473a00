#pragma once
#include <QWidget>

// Created hidden at start-up; does no work when created.
class TF_gestion_theme : public QWidget {
    Q_OBJECT
public:
    explicit TF_gestion_theme(QWidget* parent = nullptr);
};

extern TF_gestion_theme* F_gestion_theme;
