/*
 * Checks the helper functions behind the company settings forms: they read the view model's fields
 * and return the German message to show, and some correct the dates they are given. Each test row
 * gets a new engine and a new view model without a company, so the fields start at their defaults.
 * The tests write into those fields, call a helper, then compare the message and what is left in
 * the fields.
 */
#include "global/session_state.h"
#include "tests/shell/shell_test_engine.h"
#include "viewmodels/company_settings/company_settings_categories.h"
#include "viewmodels/company_settings/company_settings_forms.h"
#include "viewmodels/company_settings/company_settings_view_model.h"

#include <QtTest/QtTest>

using namespace palvero;

class TstCompanySettingsForms final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test row. The engine comes first because the view model is
    // built from its context.
    void init()
    {
        _engine = std::make_unique<test::ShellTestEngine>();
        // No selected company: nothing is loaded.
        _vm = std::make_unique<CompanySettingsViewModel>(_engine->context->api(), _engine->context->session(), QString());
    }
    // The view model goes first, since it was built on the API and session of the engine's
    // context.
    void cleanup()
    {
        _vm.reset();
        _engine.reset();
    }

    // Text is matched without regard to case or outer blanks, and several words can share a
    // position. Unknown text such as "billing" falls back to position 0.
    void categoryTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("written");
        QTest::newRow("MITGLIEDER") << "MITGLIEDER" << 1 << "users";
        QTest::newRow("users with blanks") << " users " << 1 << "users";
        QTest::newRow("logs") << "logs" << 2 << "security";
        QTest::newRow("analytics") << "Analytics" << 3 << "reports";
        QTest::newRow("access") << "access" << 4 << "support";
        QTest::newRow("firma") << "firma" << 0 << "company";
        QTest::newRow("unknown") << "billing" << 0 << "company";
    }
    void categoryTable()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(QString, written);
        QCOMPARE(company_categories::indexForCategory(text), position);
        // Starts from the position, not from the text, so it yields the standard name: "logs"
        // gives 2, and 2 gives "security".
        QCOMPARE(company_categories::categoryForIndex(position), written);
    }

    // The comma or unit in the expected piece marks the end of the number; a bare "min=12" would
    // also match "min=128,".
    void clampTable_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("min length 2") << "min" << "2" << "min=4,";
        QTest::newRow("min length 200") << "min" << "200" << "min=128,";
        // Text that is no number gives the default of 12, not the lower limit of 4.
        QTest::newRow("min length letter") << "min" << "x" << "min=12,";
        QTest::newRow("min length blanks") << "min" << " 16 " << "min=16,";
        QTest::newRow("reuse 30") << "reuse" << "30" << "Wiederverwendung=24,";
        QTest::newRow("max age -1") << "age" << "-1" << "Ablauf=0 Tage";
        QTest::newRow("warning 400") << "warn" << "400" << "Warnung=365 Tage";
        QTest::newRow("attempts 1") << "attempts" << "1" << "nach 3 Versuchen";
        QTest::newRow("duration 5000") << "duration" << "5000" << "für 1440 Min.";
        QTest::newRow("window 0") << "window" << "0" << "(Fenster 1 Min.)";
    }
    void clampTable()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        // The pointers lead into the current view model, so the table is built anew for each row.
        // A key missing here would give a null pointer below.
        const QHash<QString, TextField *> fields{
            {QStringLiteral("min"), &_vm->minLengthCtrl},          {QStringLiteral("reuse"), &_vm->preventReuseCountCtrl},
            {QStringLiteral("age"), &_vm->maxAgeDaysCtrl},         {QStringLiteral("warn"), &_vm->expiryWarnDaysCtrl},
            {QStringLiteral("attempts"), &_vm->lockoutAttemptsCtrl}, {QStringLiteral("duration"), &_vm->lockoutDurationCtrl},
            {QStringLiteral("window"), &_vm->lockoutWindowCtrl},
        };
        _vm->passwordPolicyEnabled = true;
        fields.value(field)->setValue(typed);
        const QString message = company_forms::passwordPolicyMessage(*_vm);
        QVERIFY2(message.contains(shown), qPrintable(message));
        // Only the message uses the limited number. After typing "200" the field still holds "200"
        // while the message says 128.
        QCOMPARE(fields.value(field)->value(), typed);
    }

    void policyMessages()
    {
        _vm->passwordPolicyEnabled = true;
        QCOMPARE(company_forms::passwordPolicyMessage(*_vm),
                 QStringLiteral("Passwortrichtlinie geprüft (noch nicht gespeichert): min=12, Wiederverwendung=5, "
                                "Ablauf=0 Tage, Warnung=7 Tage, Sperre: nach 5 Versuchen für 15 Min. (Fenster 5 Min.)"));
        _vm->lockoutEnabled = false;
        // With the lockout off its fields are not reported, so the unreadable number does not
        // matter.
        _vm->lockoutAttemptsCtrl.setValue(QStringLiteral("x"));
        QVERIFY(company_forms::passwordPolicyMessage(*_vm).endsWith(QStringLiteral(" Tage, Sperre: aus")));
        // "Common passwords" is no character class.
        _vm->requireUppercase = _vm->requireLowercase = _vm->requireNumber = _vm->requireSpecial = false;
        QCOMPARE(company_forms::passwordPolicyMessage(*_vm), QStringLiteral("Mindestens eine Zeichenklasse auswählen."));
        // The four classes are still off, but a disabled policy no longer asks for one.
        _vm->passwordPolicyEnabled = false;
        QVERIFY(company_forms::passwordPolicyMessage(*_vm).startsWith(QStringLiteral("Passwortrichtlinie geprüft")));
    }

    void exportRangeNeverStartsAfterItsEnd()
    {
        QCOMPARE(company_forms::exportRequestMessage(*_vm), QStringLiteral("Bitte einen vollständigen Zeitraum wählen."));
        company_forms::pickExportStart(*_vm, QDate(2025, 3, 5));
        QCOMPARE(company_forms::exportRequestMessage(*_vm), QStringLiteral("Bitte einen vollständigen Zeitraum wählen."));
        // An end before the start pulls the start back: 5 March becomes 1 March.
        company_forms::pickExportEnd(*_vm, QDate(2025, 3, 1));
        QCOMPARE(_vm->exportFrom, std::optional(QDate(2025, 3, 1)));
        // The other way round, a start after the end moves the end forward to 1 April.
        company_forms::pickExportStart(*_vm, QDate(2025, 4, 1));
        QCOMPARE(_vm->exportTo, std::optional(QDate(2025, 4, 1)));
        QCOMPARE(company_forms::formatDate(_vm->exportFrom), QStringLiteral("01.04.2025"));
        QCOMPARE(company_forms::formatDate(std::nullopt), QStringLiteral("-"));
        QCOMPARE(company_forms::exportRequestMessage(*_vm),
                 QStringLiteral("Datenexporte können noch nicht angefordert werden."));
        // Written directly, past the pick functions that keep the order, so that the message's own
        // check is reached.
        _vm->exportFrom = QDate(2025, 5, 1);
        QCOMPARE(company_forms::exportRequestMessage(*_vm), QStringLiteral("Der Start darf nicht nach dem Ende liegen."));

        // For a day in December 2026 the picker runs from 1 January five years earlier to 1
        // January of the next year.
        const company_forms::DateBounds bounds = company_forms::exportPickerBounds(QDate(2026, 12, 15));
        QCOMPARE(bounds.first, QDate(2021, 1, 1));
        QCOMPARE(bounds.last, QDate(2027, 1, 1));
    }

    void supportRequestSaysItCannotBeSent()
    {
        // A subject of blanks counts as empty.
        _vm->supportSubjectCtrl.setValue(QStringLiteral("   "));
        _vm->supportDescCtrl.setValue(QStringLiteral("Drucker"));
        QCOMPARE(company_forms::supportRequestMessage(*_vm), QStringLiteral("Bitte Thema und Beschreibung ausfüllen."));
        _vm->supportSubjectCtrl.setValue(QStringLiteral("Rechnung"));
        QCOMPARE(company_forms::supportRequestMessage(*_vm),
                 QStringLiteral("Support-Anfragen können noch nicht gesendet werden."));
    }

private:
    std::unique_ptr<test::ShellTestEngine> _engine;
    // Declared after the engine, so it is also destroyed before it.
    std::unique_ptr<CompanySettingsViewModel> _vm;
};

QTEST_GUILESS_MAIN(TstCompanySettingsForms)
#include "tst_company_settings_forms.moc"
