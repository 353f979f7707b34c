#include "app/programicon.h"

#include "app/programiconpixels.h"

#include <QImage>
#include <QPixmap>

namespace kelvara {

QIcon programIcon()
{
    // The pictures come compiled in as pixels: decoding them from PNG at every start-up cost more
    // than the rest of setting the icon.
    QIcon icon;
    for (const ProgramIconPicture &picture : programIconPictures) {
        const QImage image(reinterpret_cast<const uchar *>(picture.pixels), picture.size, picture.size,
                           QImage::Format_ARGB32);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace kelvara
