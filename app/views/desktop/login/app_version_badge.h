#pragma once

#include <QtWidgets/QLabel>

namespace palvero {

/// "Version: " and the build's display label, faint; white on a dark page.
class AppVersionBadge final : public QLabel {
    Q_OBJECT
public:
    explicit AppVersionBadge(bool dark, QWidget *parent = nullptr);

    bool isDark() const { return _dark; }
    void setDark(bool dark);

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    bool _dark;
};

} // namespace palvero
