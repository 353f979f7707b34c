#include "app/programicon.h"

#include <QImageReader>
#include <QPixmap>

namespace kelvara {

QIcon programIcon()
{
    // Read as PNG and nothing else: an image reader allowed to guess loads every image format plugin
    // to ask it first, a cost at every start-up for three pictures of a known format.
    QIcon icon;
    for (int size : {16, 32, 48}) {
        QImageReader reader(QStringLiteral(":/icons/kelvara-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

} // namespace kelvara
