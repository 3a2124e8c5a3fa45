#pragma once

#include <QFrame>

// A panel framed by two one-pixel bevels, an outer and an inner one, each raised (light at the
// top left, shadow at the bottom right), lowered (the other way round) or absent. UI thread only.
class TPanel final : public QFrame {
    Q_OBJECT

public:
    enum class TBevel { None, Lowered, Raised };

    TPanel(TBevel inner, TBevel outer, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TBevel FInner;
    TBevel FOuter;
};
