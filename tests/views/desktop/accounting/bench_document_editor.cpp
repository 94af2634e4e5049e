// Figures of the sales document editor, run by hand:
//   bench_document_editor
// 1. a 500-line document opens: from the reply to the form with every row bound;
// 2. one keystroke in one row: no other row's field is written and no row is rebuilt.

#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/documents/document_editor_view_model.h"
#include "views/desktop/accounting/documents/desktop_document_editor.h"
#include "views/desktop/accounting/documents/document_item_editor.h"

#include <QtCore/QElapsedTimer>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <cstdio>

using namespace palvero;
using namespace palvero::test;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InvoiceFixture fixture;
    FakeBackend &backend = fixture.backend();
    // The lookup replies are repeated because every round opens a new editor. The document reply
    // is registered afresh inside the loop.
    backend.on("GET", "/api/accounting/customers/list", reply(200, {{"customers", Json::array({{{"id", "k1"}}})}}).repeated());
    backend.on("GET", "/api/accounting/units/list", reply(200, {{"units", Json::array({{{"code", "Stk"}}, {{"code", "h"}}})}}).repeated());
    backend.on("GET", "/api/accounting/currencies/list", reply(200, {{"currencies", Json::array({{{"code", "EUR"}}})}}).repeated());
    backend.on("GET", "/api/accounting/document-templates/list", reply(200, {{"document_templates", Json::array()}}).repeated());
    Json items = Json::array();
    for (int i = 0; i < 500; ++i)
        items.push_back({{"name", "Position " + std::to_string(i + 1)}, {"position", i + 1}, {"quantity", 2},
                         {"unit", i % 2 ? "h" : "Stk"}, {"unit_price_net", 12.5 + i}, {"vat_rate", 19},
                         {"description", "Beschreibung"}});
    const Json document = {{"id", "d1"}, {"doc_type", "offer"}, {"status", "draft"}, {"customer_id", "k1"},
                           {"issued_date", "2026-03-01T00:00:00.000"}, {"items", items}};

    // Serialised once, ahead of the clock, so that building the JSON text is not part of the
    // figure.
    const QByteArray body = QByteArray::fromStdString(document.dump());
    QElapsedTimer timer;
    // A start value above any real result, so the first round replaces it.
    double best = 1e9;
    std::unique_ptr<DesktopDocumentEditor> opened;
    for (int round = 0; round < 5; ++round) {
        backend.on("GET", "/api/accounting/documents/get", replyRaw(200, body));
        // The previous editor goes before the clock starts. Otherwise the assignment below would
        // destroy it inside the timed part, with two full editors alive at once.
        opened.reset();
        timer.start();
        opened = std::make_unique<DesktopDocumentEditor>(*fixture.engine.context, QStringLiteral("Angebote"),
                                                         QStringLiteral("offer"), QStringLiteral("d1"));
        opened->resize(1280, 900);
        opened->viewModel().start();
        // Runs the event loop until the load is over. This counts on start() having made the view
        // model busy before it returns; if not, the loop would end at once and the load would be
        // missing from the figure.
        while (opened->viewModel().busy())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // The form is shown only after the load, and the events posted by showing it are handled
        // before the clock is read, so layout and painting are counted.
        opened->show();
        QApplication::processEvents();
        // Nanoseconds to milliseconds. The smallest value is kept because other load on the
        // machine can only lengthen a round.
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    // The editor of the fifth round stays open and serves the keystroke measurement.
    DesktopDocumentEditor &editor = *opened;
    std::printf("open: a 500-line document (start-up requests, form, the rows in sight bound and laid out: %lld), "
                "best of 5: %.1f ms (limit 250)\n",
                qlonglong(editor.findChildren<DocumentItemEditor *>().size()), best);

    QList<DocumentItemEditor *> rows = editor.findChildren<DocumentItemEditor *>();
    // isHidden() is true for row widgets hidden explicitly or not yet shown. A row that is merely
    // scrolled out of view does not count as hidden and stays in the list.
    rows.removeIf([](DocumentItemEditor *row) { return row->isHidden(); });
    QList<QLineEdit *> names;
    for (DocumentItemEditor *row : rows)
        names << row->findChild<QLineEdit *>(QStringLiteral("itemName"));
    int written = 0;
    // textChanged also fires when code sets a different text, which textEdited would not, so a
    // form that writes back into other rows is counted. The typed field adds one itself, hence the
    // expected total of 1.
    for (QLineEdit *name : names)
        QObject::connect(name, &QLineEdit::textChanged, name, [&written] { ++written; });
    // The middle row, for example index 10 of 20, has neighbours on both sides. At least one row
    // must be left at this point, as at() does not accept an index outside the list.
    QLineEdit *target = names.at(names.size() / 2);
    target->setFocus();
    timer.start();
    // insert() changes the text at the cursor without a key event, so the figure covers the
    // reaction to the edit. The events it posts are handled before the clock is read.
    target->insert(QStringLiteral("x"));
    QApplication::processEvents();
    const double keyMs = double(timer.nsecsElapsed()) / 1e6;
    QList<DocumentItemEditor *> after = editor.findChildren<DocumentItemEditor *>();
    // The same filter as before the keystroke. The lists are then compared pointer by pointer and
    // in order, so a replaced, added or moved row widget gives "no".
    after.removeIf([](DocumentItemEditor *row) { return row->isHidden(); });
    std::printf("keystroke: %.2f ms; name fields written: %d (the typed one only: %s); rows before %lld, after %lld, same rows: %s\n",
                keyMs, written, written == 1 ? "yes" : "no", qlonglong(rows.size()), qlonglong(after.size()),
                rows == after ? "yes" : "no");
    return 0;
}
