// A separate X client that drags files, for the window end-to-end test: another program's drag
// reaches the window only through the X server's drag-and-drop protocol, which in-process events
// do not exercise.
// Usage: torvane_drag_source FILE...
// Shows a small window titled "Torvane drag source"; a press of the left button in it starts a
// drag that offers the given files' URLs with the copy action. When the drag ends, it prints
// what the target did ("copy" or "ignore") and keeps running until it is ended: the target
// fetches the dropped data from this program after the drop, as from any file manager.
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextStream>
#include <QUrl>
#include <QWidget>

namespace {

class DragSource : public QWidget
{
public:
    explicit DragSource(QList<QUrl> urls) : urls_(std::move(urls))
    {
        setWindowTitle(QStringLiteral("Torvane drag source"));
        resize(160, 120);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        auto* data = new QMimeData;
        data->setUrls(urls_);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction, Qt::CopyAction);
        QTextStream(stdout) << (action == Qt::CopyAction ? "copy" : "ignore") << Qt::endl;
    }

private:
    QList<QUrl> urls_;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        QTextStream(stderr) << "usage: torvane_drag_source FILE...\n";
        return 2;
    }
    QList<QUrl> urls;
    for (const QString& argument : arguments)
        urls.append(QUrl::fromLocalFile(QFileInfo(argument).absoluteFilePath()));
    DragSource source(urls);
    source.show();
    return QApplication::exec();
}
