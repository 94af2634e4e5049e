#pragma once

#include <QtWidgets/QWidget>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace palvero {

class FlowLayout;

/**
 * The header of a page with an account filter: from `kWideFrom` px on one row of the title
 * (taking the free width), the filter 260 px wide, refresh and add; below that the title alone
 * and, 12 px under it, a wrapping row of the filter at the full width, refresh and add (12 px
 * between items, 8 px between lines).
 */
class AccountFilterHeader final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 900;
    static constexpr int kFilterWidth = 260;

    /// Takes `refresh` and `add` into the header when it is first laid out; the filter is named
    /// "<name>AccountFilter".
    AccountFilterHeader(const QString &name, QPushButton *refresh, QPushButton *add, QWidget *parent = nullptr);

    /// Another width from which the header is one row, and the filter's width there; set
    /// before the header is first shown.
    void setWideLayout(int wideFrom, int filterWidth)
    {
        _wideFrom = wideFrom;
        _filterWidth = filterWidth;
    }
    int filterWidth() const { return _filterWidth; }

    QLabel *title() const { return _title; }
    QComboBox *filter() const { return _filter; }
    /// The filter's box with its caption.
    QWidget *filterField() const { return _filterField; }
    QLabel *filterCaption() const { return _caption; }
    bool isWide() const { return _wide; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool wide);

    QLabel *_title;
    QWidget *_filterField;
    QLabel *_caption;
    QComboBox *_filter;
    QPushButton *_refresh;
    QPushButton *_add;
    QVBoxLayout *_root;
    QHBoxLayout *_row;
    QWidget *_flowHolder;
    FlowLayout *_flow;
    bool _wide = false;
    bool _arranged = false;
    int _wideFrom = kWideFrom;
    int _filterWidth = kFilterWidth;
};

} // namespace palvero
