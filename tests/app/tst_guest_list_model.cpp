/*
 * Checks a list model of guests: the two texts it builds for a row, the ticking of single rows,
 * and the replacing of the whole list. Each test fills the model through setElements and reads
 * back either roles or the complete element list. A model tester is attached before the first
 * fill, so broken model signals or indexes fail the test as well. Signal spies count the
 * notifications, which shows that calls without effect stay silent.
 */
#include "guest_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace tallivo;

namespace {

// Leaves isSelected at its default, so rows built here can be compared with the model's unticked
// rows.
GuestListElement row(QString name, bool checkedIn, bool escort, std::optional<qint64> number,
                     qint64 checkins) {
    GuestListElement element;
    element.fullName = std::move(name);
    element.isCheckedIn = checkedIn;
    element.isEscort = escort;
    element.escortNumber = number;
    element.checkins = checkins;
    return element;
}

} // namespace

class TestGuestListModel : public QObject {
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void tickChangesOnlyThatRow();
    void replacingRows();
};

void TestGuestListModel::texts_data() {
    QTest::addColumn<GuestListElement>("element");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");

    QTest::newRow("main guest") << row("Anna Beispiel", false, false, std::nullopt, 2)
                                << "Hauptgast: Anna Beispiel - Checkins: 2"
                                << "Ausgecheckt";
    QTest::newRow("escort") << row("Ben Beispiel", true, true, 1, 1)
                            << "Begleitperson 1: Ben Beispiel - Checkins: 1"
                            << "Eingecheckt";
    QTest::newRow("escort number 10, no leading zeros")
        << row("Cleo", false, true, 10, 0) << "Begleitperson 10: Cleo - Checkins: 0"
        << "Ausgecheckt";
    // Without a number the colon follows the word directly, with no gap where the number would
    // stand.
    QTest::newRow("escort without number")
        << row("Dora", false, true, std::nullopt, 3) << "Begleitperson: Dora - Checkins: 3"
        << "Ausgecheckt";
    // The name is put in as it is: an empty one leaves two spaces in a row, the one after the
    // colon and the one before the dash.
    QTest::newRow("empty name") << row("", true, false, std::nullopt, 0)
                                << "Hauptgast:  - Checkins: 0"
                                << "Eingecheckt";
}

void TestGuestListModel::texts() {
    QFETCH(GuestListElement, element);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);

    GuestListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setElements({element});
    const QModelIndex index = model.index(0);
    QCOMPARE(model.data(index, GuestListModel::TitleRole).toString(), title);
    QCOMPARE(model.data(index, GuestListModel::SubtitleRole).toString(), subtitle);
}

void TestGuestListModel::tickChangesOnlyThatRow() {
    const QList<GuestListElement> rows{row("A", false, false, std::nullopt, 0),
                                       row("B", true, true, 1, 1), row("C", false, true, 2, 0)};
    GuestListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setElements(rows);
    // Created after the rows are set, so it counts only what the ticks cause.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    model.setSelected(1, true);
    QList<GuestListElement> expected = rows;
    expected[1].isSelected = true;
    // Comparing whole lists also catches a change to another row or another field.
    QCOMPARE(model.elements(), expected);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
    QCOMPARE(model.data(model.index(1), GuestListModel::IsSelectedRole).toBool(), true);

    model.setSelected(1, true); // no change, no signal
    QCOMPARE(changed.size(), 1);
    // The check box may report no value: that unticks.
    QVERIFY(model.setData(model.index(1), QVariant(), GuestListModel::IsSelectedRole));
    // Equal to the starting rows again, so the tick is gone and nothing else was touched.
    QCOMPARE(model.elements(), rows);
    // Other roles and rows out of range are left alone.
    QVERIFY(!model.setData(model.index(0), QStringLiteral("X"), GuestListModel::TitleRole));
    // With three rows the valid indexes are 0 to 2; 3 is the first one past the end, and -1 below
    // covers the other side.
    model.setSelected(3, true);
    model.setSelected(-1, true);
    QCOMPARE(model.elements(), rows);
}

void TestGuestListModel::replacingRows() {
    GuestListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy count(&model, &GuestListModel::countChanged);
    model.setElements({row("A", false, false, std::nullopt, 0), row("B", true, true, 1, 1)});
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(count.size(), 1);
    // Ticked so that the following replacement has a state to discard; the new rows are otherwise
    // the same as the old ones.
    model.setSelected(0, true);
    model.setElements({row("A", false, false, std::nullopt, 0), row("B", true, true, 1, 1)});
    QVERIFY(!model.elements().at(0).isSelected); // new rows start unticked
    // Going from two rows to two rows is no change of count, so the spy still holds only the
    // signal for 0 to 2.
    QCOMPARE(count.size(), 1);
    model.clear();
    QVERIFY(model.isEmpty());
    // Clearing takes the count from 2 to 0, which gives the second signal.
    QCOMPARE(count.size(), 2);
}

QTEST_GUILESS_MAIN(TestGuestListModel)
#include "tst_guest_list_model.moc"
