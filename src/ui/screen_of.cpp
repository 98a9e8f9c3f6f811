/*
 * Maps a page of the stack to its screen by trying each page type in turn. A null page, or any
 * other type, gives the attract screen.
 */
#include "screen_of.h"

#include "camera_page.h"
#include "filter_page.h"
#include "preview_image.h"
#include "printing_page.h"
#include "select_gender.h"

Screen screenOf(QWidget *page)
{
    if (qobject_cast<SelectGender *>(page))
        return Screen::gender;
    if (qobject_cast<FilterPage *>(page))
        return Screen::outfit;
    if (qobject_cast<CameraPage *>(page))
        return Screen::tryon;
    if (qobject_cast<PreviewImage *>(page))
        return Screen::preview;
    if (qobject_cast<PrintingPage *>(page))
        return Screen::printing;
    return Screen::attract;
}
