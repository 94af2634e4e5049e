#pragma once

#include "utils/pdf/pdf_layout.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QPdfDocument;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace palvero {

class SessionLog;
class Spinner;

/// A PDF shown as its pages, one below the other, each at most `maxPageWidth` wide. The document
/// comes from an asynchronous builder: a spinner stands while it runs, its failure's text in
/// place of the pages when it fails. A new document replaces the running one, whose result is
/// then dropped; a new page width only renders the pages again.
class PdfPreviewView final : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QCoro::Task<QByteArray>(PdfPageFormat)>;

    explicit PdfPreviewView(SessionLog &log, QWidget *parent = nullptr);
    ~PdfPreviewView() override;

    /// Builds the document of `builder` with `format` (once) and shows it.
    void setDocument(Builder builder, PdfPageFormat format = PdfPageFormat::a4());
    /// Renders the shown pages again at the new width; builds nothing.
    void setMaxPageWidth(double width);
    double maxPageWidth() const { return _maxPageWidth; }
    /// Whether the page list takes wheel and drag scrolling from the user.
    void setUserScrollEnabled(bool enabled);

    bool isBuilding() const { return _building; }
    /// The failure of the last build; empty after a success.
    QString errorText() const { return _errorText; }
    int pageCount() const;
    /// How often the pages were rendered (for the tests and the benchmark).
    int renderCount() const { return _renders; }
    QScrollArea *pageList() const { return _scroll; }

Q_SIGNALS:
    /// The pages of a finished build are on screen, or were rendered again.
    void pagesShown();
    void buildFailed(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> build(int generation, Builder builder, PdfPageFormat format);
    void showFailure(const QString &text);
    void renderPages();

    SessionLog &_log;
    int _generation = 0;
    bool _building = false;
    QString _errorText;
    double _maxPageWidth = 400;
    bool _userScroll = true;
    int _renders = 0;
    QPointer<QPdfDocument> _document;

    QStackedWidget *_stack;
    Spinner *_spinner;
    QLabel *_error;
    QScrollArea *_scroll;
    QWidget *_pages;
    QVBoxLayout *_pagesLayout;
};

} // namespace palvero
