/*
 * Shows the program's help in one window per process: a contents tree, a keyword index and a
 * full-text search beside an article browser. showProgramHelp creates or reuses the window and
 * opens the start page, optionally at an anchor. Every link, tree item, index entry and search
 * result passes through open(), which keeps help resources in the browser, shows jpg and png files
 * in their own picture windows and hands only https links to the desktop. The browser's
 * sourceChanged drives followPage, which marks the matching contents entry. A change of language
 * rebuilds the texts, contents, index and search, then returns to the start page.
 */
#include "language/ProgramHelp.h"

#include "language/ProgramHelp_p.h"
#include "language/Translation.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QEvent>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace marvolect {

namespace {

using help::HelpBrowser;
using help::readHelpPage;
using help::resourcePath;
using help::SearchTopic;
using help::startPage;

// Preferred size of the window, shrunk to the available area of its screen.
constexpr int kWindowWidth = 1120;
constexpr int kWindowHeight = 740;
// Below this screen width the navigation starts hidden to leave room for the article.
constexpr int kNavigationMinScreenWidth = 680;
// A keyword index holds a few hundred entries; anything far larger is not ours.
constexpr qint64 kIndexLimit = 4 * 1024 * 1024;
constexpr int kImageWindowMargin = 8;
// A result's tooltip shows 130 characters starting 30 before the first term: a term at 100 shows
// characters 70 to 199, and a term at 10 starts at 0.
constexpr qsizetype kToolTipLead = 30;
constexpr qsizetype kToolTipLength = 130;

class ProgramHelpWindow : public QDialog
{
public:
    explicit ProgramHelpWindow(QWindow* parent);
    ~ProgramHelpWindow() override;

    // Every .htm file of the VCL help, sorted by name; used for both the contents and the search.
    static QList<QUrl> vclPages();

    using QDialog::open;
    void open(const QUrl& url);
    void search();

protected:
    // A switch of the program language reaches the open window at once:
    // its buttons, tabs, contents and index, and the start page.
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    QPushButton* addButton(QHBoxLayout* row, const QString& text);
    void buildContents();
    void buildIndex();
    void followPage(const QUrl& url);
    void filterIndex(const QString& text);
    void openImage(const QString& path);

    HelpBrowser* article = nullptr;
    QTabWidget* tabs = nullptr;
    QTreeWidget* contents = nullptr;
    QListWidget* index = nullptr;
    QListWidget* results = nullptr;
    QLineEdit* searchField = nullptr;
    QLabel* searchStatus = nullptr;
    QLineEdit* indexFilter = nullptr;
    // Navigation, back, forward, start page, close.
    QList<QPushButton*> buttons;
    // Search texts, loaded on the first search with at least two characters and cleared on a
    // language change.
    QList<SearchTopic> topics;
};

// No QObject parent is passed; the window is tied to its parent only as a transient window, so it
// can be minimised and maximised on its own.
ProgramHelpWindow::ProgramHelpWindow(QWindow* parent)
{
    setObjectName(QStringLiteral("programHelpWindow"));
    // Closing deletes the window, and the QPointer in showProgramHelp then turns null, so the next
    // call builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing help alone never ends the program, even when it is the last window.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);

    QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    QSize size(kWindowWidth, kWindowHeight);
    if (screen)
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
    if (parent) {
        // create() makes the native window so that windowHandle() exists for the transient parent.
        create();
        windowHandle()->setTransientParent(parent);
    }
    connect(qApp, &QCoreApplication::aboutToQuit, this, &QWidget::close);

    auto* row = new QHBoxLayout;
    // Buttons start without text; retranslate labels them in the order of the buttons list.
    QPushButton* navigation = addButton(row, {});
    navigation->setCheckable(true);
    QPushButton* back = addButton(row, {});
    QPushButton* forward = addButton(row, {});
    QPushButton* home = addButton(row, {});
    row->addStretch(1);
    QPushButton* closeButton = addButton(row, {});
    // This order must match the labels in retranslate: navigation, back, forward, start page,
    // close.
    buttons = {navigation, back, forward, home, closeButton};
    back->setEnabled(false);
    forward->setEnabled(false);

    tabs = new QTabWidget;
    contents = new QTreeWidget;
    contents->setObjectName(QStringLiteral("helpContents"));
    contents->setHeaderHidden(true);
    // Tabs 0, 1 and 2 are contents, index and search; retranslate relies on these positions.
    tabs->addTab(contents, {});

    auto* indexPage = new QWidget;
    auto* indexLayout = new QVBoxLayout(indexPage);
    auto* filter = new QLineEdit;
    indexFilter = filter;
    filter->setObjectName(QStringLiteral("helpIndexFilter"));
    index = new QListWidget;
    index->setObjectName(QStringLiteral("helpIndex"));
    indexLayout->addWidget(filter);
    indexLayout->addWidget(index);
    tabs->addTab(indexPage, {});

    auto* searchPage = new QWidget;
    auto* searchLayout = new QVBoxLayout(searchPage);
    searchField = new QLineEdit;
    searchField->setObjectName(QStringLiteral("helpSearch"));
    results = new QListWidget;
    results->setObjectName(QStringLiteral("helpSearchResults"));
    // Titles wrap in the narrow navigation instead of losing their end.
    for (QListWidget* list : {index, results}) {
        list->setWordWrap(true);
        list->setTextElideMode(Qt::ElideNone);
        list->setSpacing(2); // so that wrapped entries stay apart
    }
    searchStatus = new QLabel;
    searchLayout->addWidget(searchField);
    searchLayout->addWidget(results);
    searchLayout->addWidget(searchStatus);
    tabs->addTab(searchPage, {});

    // Every link goes through open(), which decides what may be shown.
    article = new HelpBrowser;
    article->setObjectName(QStringLiteral("helpArticle"));
    // With link following turned off, anchorClicked is the only path, so every link is checked in
    // open().
    article->setOpenLinks(false);
    // A scroll bar that came and went would change the width pictures are
    // fitted to after they were fitted.
    article->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    article->document()->setDocumentMargin(14);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(tabs);
    splitter->addWidget(article);
    // Extra width goes to the article; the navigation keeps its 260 pixels.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 780});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(splitter, 1);

    // Navigation starts visible on screens at least 680 pixels wide, and also when the screen is
    // unknown.
    navigation->setChecked(!screen || screen->availableGeometry().width() >= kNavigationMinScreenWidth);
    tabs->setVisible(navigation->isChecked());

    connect(navigation, &QPushButton::toggled, tabs, &QWidget::setVisible);
    connect(back, &QPushButton::clicked, article, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, article, &QTextBrowser::forward);
    connect(home, &QPushButton::clicked, this, [this] { open(startPage()); });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(article, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    connect(article, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
    connect(article, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { open(url); });
    // Back, forward and link changes all end here, so the contents tree follows every page shown.
    connect(article, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) { followPage(url); });
    const auto openTreeItem = [this](QTreeWidgetItem* item) { open(item->data(0, Qt::UserRole).toUrl()); };
    connect(contents, &QTreeWidget::itemClicked, this, openTreeItem);
    connect(contents, &QTreeWidget::itemActivated, this, openTreeItem);
    const auto openListItem = [this](QListWidgetItem* item) { open(item->data(Qt::UserRole).toUrl()); };
    for (QListWidget* list : {index, results}) {
        connect(list, &QListWidget::itemClicked, this, openListItem);
        connect(list, &QListWidget::itemActivated, this, openListItem);
    }
    connect(filter, &QLineEdit::textChanged, this, [this](const QString& text) { filterIndex(text); });
    // Each keystroke runs the search again; below two characters only the hint is shown.
    connect(searchField, &QLineEdit::textChanged, this, [this] { search(); });
    auto* find = new QShortcut(QKeySequence::Find, this);
    // The Find shortcut shows the navigation, switches to the search tab and selects the query so
    // that typing replaces it.
    connect(find, &QShortcut::activated, this, [this, navigation, searchPage] {
        navigation->setChecked(true);
        tabs->setCurrentWidget(searchPage);
        searchField->setFocus();
        searchField->selectAll();
    });

    // Runs after all widgets exist, because it labels buttons, tabs and fields by position.
    retranslate();
    buildContents();
    buildIndex();
    // The first search, with an empty field, only sets the hint about the minimum length.
    search();
}

ProgramHelpWindow::~ProgramHelpWindow() = default;

void ProgramHelpWindow::retranslate()
{
    setWindowTitle(tx("Marvolect Vyx – Programmhilfe"));
    const QStringList labels{tx("Navigation"), tx("Zurück"), tx("Vor"), tx("Startseite"), tx("Schließen")};
    for (qsizetype i = 0; i < buttons.size(); ++i)
        buttons.at(i)->setText(labels.at(i));
    tabs->setTabText(0, tx("Inhalt", "Hilfe"));
    tabs->setTabText(1, tx("Index"));
    tabs->setTabText(2, tx("Suche"));
    indexFilter->setPlaceholderText(tx("Stichwort filtern"));
    searchField->setPlaceholderText(tx("Suchbegriff eingeben"));
}

// The results list is not cleared here because search() clears it itself.
void ProgramHelpWindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    retranslate();
    contents->clear();
    index->clear();
    topics.clear();
    buildContents();
    buildIndex();
    search();
    // The browser returns to the start page so that it too shows the new language.
    open(startPage());
}

QPushButton* ProgramHelpWindow::addButton(QHBoxLayout* row, const QString& text)
{
    auto* button = new QPushButton(text);
    // Without auto-default, Return in the filter or search field does not press a navigation
    // button.
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

QList<QUrl> ProgramHelpWindow::vclPages()
{
    QList<QUrl> pages;
    const QStringList names = QDir(QStringLiteral(":/Help/VCL"))
                                  .entryList({QStringLiteral("*.htm")}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        pages.append(QUrl(QStringLiteral("qrc:/Help/VCL/") + name));
    return pages;
}

void ProgramHelpWindow::open(const QUrl& url)
{
    // Relative links resolve against the page shown, so links between help pages work.
    const QUrl resolved = article->source().resolved(url);
    const QString path = resourcePath(resolved);
    // An empty resource path means the URL is not a help resource of the program.
    if (path.isEmpty()) {
        // Only encrypted web pages leave the program; everything else is ignored.
        if (resolved.scheme() == QLatin1String("https"))
            QDesktopServices::openUrl(resolved);
        return;
    }
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Pictures open in their own window rather than replacing the article.
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("png")) {
        openImage(path);
        return;
    }
    if (!QFileInfo(path).isFile())
        return;
    // For the page already shown only the scroll position changes: to the anchor, or to the top
    // when there is none.
    if (resolved == article->source()) {
        if (resolved.hasFragment())
            article->scrollToAnchor(resolved.fragment());
        else
            article->verticalScrollBar()->setValue(0);
        return;
    }
    // The new source raises sourceChanged, which selects the matching contents entry in
    // followPage.
    article->setSource(resolved);
}

void ProgramHelpWindow::openImage(const QString& path)
{
    const QPixmap pixmap(path);
    // A file that cannot be read as an image opens no window.
    if (pixmap.isNull())
        return;
    // The picture window is a child of the help window, so it is deleted along with it at the
    // latest.
    auto* dialog = new QDialog(this);
    dialog->setWindowTitle(tx("Hilfebild"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAttribute(Qt::WA_QuitOnClose, false);
    auto* picture = new QLabel;
    picture->setPixmap(pixmap);
    picture->resize(pixmap.size());
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(picture);
    auto* layout = new QVBoxLayout(dialog);
    // The window takes the picture's size, however small, not the scroll area's minimum.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(kImageWindowMargin, kImageWindowMargin, kImageWindowMargin, kImageWindowMargin);
    layout->addWidget(area);
    // The picture window is never larger than the help window: a 2000×500 picture beside a
    // 1120×740 window gets 1120×516.
    dialog->resize(qMin(pixmap.width() + 2 * kImageWindowMargin, width()),
                   qMin(pixmap.height() + 2 * kImageWindowMargin, height()));
    dialog->show();
}

void ProgramHelpWindow::buildContents()
{
    const QUrl start = startPage();
    auto* qtRoot = new QTreeWidgetItem(contents, {tx("Qt-Programmhilfe")});
    qtRoot->setData(0, Qt::UserRole, start);
    QTreeWidgetItem* chapter = nullptr;
    for (const help::Heading& heading : help::headings(readHelpPage(start))) {
        if (heading.id.isEmpty())
            continue;
        QUrl url = start;
        url.setFragment(heading.id);
        // Level-2 headings start chapters, and every other heading goes under the last chapter;
        // headings before the first chapter go under the root.
        auto* item = new QTreeWidgetItem(heading.level == 2 || !chapter ? qtRoot : chapter, {heading.title});
        item->setData(0, Qt::UserRole, url);
        if (heading.level == 2)
            chapter = item;
    }
    qtRoot->setExpanded(true);

    auto* vclRoot = new QTreeWidgetItem(contents, {tx("VCL-Originalhilfe")});
    vclRoot->setData(0, Qt::UserRole, QUrl(QStringLiteral("qrc:/Help/VCL/index.htm")));
    // Each VCL page is listed under its first heading; a page without headings is left out.
    for (const QUrl& page : vclPages()) {
        const QList<help::Heading> list = help::headings(readHelpPage(page));
        if (list.isEmpty())
            continue;
        auto* item = new QTreeWidgetItem(vclRoot, {list.first().title});
        item->setData(0, Qt::UserRole, page);
    }
    contents->setCurrentItem(qtRoot);
}

void ProgramHelpWindow::followPage(const QUrl& url)
{
    // The full URL is compared, fragment included, so the entry of the shown section is the one
    // selected.
    for (QTreeWidgetItemIterator it(contents); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toUrl() == url) {
            contents->setCurrentItem(*it);
            contents->scrollToItem(*it);
            return;
        }
    }
    // A page with no entry leaves no stale selection behind.
    contents->setCurrentItem(nullptr);
    contents->clearSelection();
}

void ProgramHelpWindow::buildIndex()
{
    QFile file(helpIndexPath(programLanguage()));
    // A missing or oversized index file leaves the index empty, without a message.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kIndexLimit)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kIndexLimit));
    if (!document.isArray())
        return;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject entry = value.toObject();
        // Entries with keys "titel" and "ziel"; a value that is not an object gives an item with
        // an empty title and URL.
        auto* item = new QListWidgetItem(entry.value(QLatin1String("titel")).toString(), index);
        item->setData(Qt::UserRole, QUrl(entry.value(QLatin1String("ziel")).toString(), QUrl::TolerantMode));
    }
}

void ProgramHelpWindow::filterIndex(const QString& text)
{
    // An empty filter is contained in every title, so clearing the field shows every entry again.
    const QString filter = text.trimmed();
    for (int i = 0; i < index->count(); ++i) {
        QListWidgetItem* item = index->item(i);
        item->setHidden(!item->text().contains(filter, Qt::CaseInsensitive));
    }
}

void ProgramHelpWindow::search()
{
    results->clear();
    // simplified() collapses runs of spaces, so "  a   b " becomes the two terms "a" and "b".
    const QString query = searchField->text().simplified();
    if (query.size() < 2) {
        searchStatus->setText(tx("Mindestens zwei Zeichen eingeben."));
        return;
    }
    if (topics.isEmpty())
        topics = help::searchTopics(vclPages());
    // Plain substrings, never patterns: "c++" or "[a" are ordinary text.
    const QStringList terms = query.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const SearchTopic& topic : std::as_const(topics)) {
        // A topic matches only when it contains every term, in any order and case.
        const bool all = std::all_of(terms.cbegin(), terms.cend(), [&topic](const QString& term) {
            return topic.text.contains(term, Qt::CaseInsensitive);
        });
        if (!all)
            continue;
        auto* item = new QListWidgetItem(topic.title, results);
        item->setData(Qt::UserRole, topic.url);
        const qsizetype at = topic.text.indexOf(terms.first(), 0, Qt::CaseInsensitive);
        item->setToolTip(topic.text.mid(qMax<qsizetype>(0, at - kToolTipLead), kToolTipLength));
    }
    searchStatus->setText(results->count() == 0 ? tx("Keine Treffer.") : tx("%1 Treffer").arg(results->count()));
}

} // namespace

QString showProgramHelp(QWindow* parent, const QString& topic)
{
    // The one window of the process; null again once it is closed.
    static QPointer<ProgramHelpWindow> window;
    // The window needs QApplication widgets and the start page; without either, the caller gets
    // this message instead of a window.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())
        || !QFileInfo(resourcePath(startPage())).isFile())
        return tx("Die integrierte Programmhilfe ist nicht verfügbar.");
    // The parent only matters when the window is created; later calls reuse the window as it is.
    if (!window)
        window = new ProgramHelpWindow(parent);
    QUrl url = startPage();
    if (!topic.isEmpty())
        url.setFragment(topic);
    // A minimised window is restored, since show() alone would leave it minimised.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->open(url);
    window->raise();
    window->activateWindow();
    // An empty string means the help is shown.
    return {};
}

} // namespace marvolect
