/*
 * Loads the toolbar's image list and the application icon from the executable's resources.
 * ToolbarImages builds a resource name for each image name and calls DecodePicture. DecodePicture
 * reads that PNG through WIC, converts it to premultiplied 32-bit BGRA, scales it when its size
 * differs from the edge asked for, and copies the pixels into a top-down DIB section made by
 * EmptyPicture. When the WIC factory or a picture fails, a blank bitmap of the same size takes its
 * place, so each name keeps its index in the list.
 */
#include "win32/Images.h"

#include "win32/Wide.h"

#include <cwctype>
#include <string>
#include <wincodec.h>

namespace torvane::win32 {
namespace {

// Makes a 32-bit DIB section of edge x edge pixels and sets bits to its pixel memory, which the
// caller may write into; the bitmap is empty when creation fails.
OwnedBitmap EmptyPicture(int edge, void** bits)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = edge;
    info.bmiHeader.biHeight = -edge; // rows from the top, as the decoder writes them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return OwnedBitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0));
}

// The PNG resource's picture, scaled to edge x edge, as a 32-bit bitmap with premultiplied alpha.
OwnedBitmap DecodePicture(IWICImagingFactory& factory, const std::wstring& resource, int edge)
{
    const HMODULE module = GetModuleHandleW(nullptr);
    const HRSRC found = FindResourceW(module, resource.c_str(), MAKEINTRESOURCEW(10)); // RT_RCDATA
    const HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    // A missing or unloadable resource gives an empty bitmap, which the caller replaces with a
    // blank one.
    if (!data)
        return {};
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    ComPtr<IWICBitmapScaler> scaler;
    // Each step needs the one before it, so the first failure ends the chain and returns empty;
    // the ComPtrs release whatever was made so far.
    if (FAILED(factory.CreateStream(stream.put())) ||
        FAILED(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(data)),
                                            SizeofResource(module, found))) ||
        FAILED(factory.CreateDecoderFromStream(stream.get(), nullptr,
                                               WICDecodeMetadataCacheOnDemand, decoder.put())) ||
        FAILED(decoder->GetFrame(0, frame.put())) ||
        FAILED(factory.CreateFormatConverter(converter.put())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA,
                                     WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
        return {};
    IWICBitmapSource* source = converter.get();
    UINT width = 0;
    UINT height = 0;
    source->GetSize(&width, &height);
    // For example, a 32-pixel picture asked for at edge 24 goes through a scaler from 32 down to
    // 24, while a 16-pixel picture at edge 16 is copied as it is.
    if (width != UINT(edge) || height != UINT(edge)) {
        if (FAILED(factory.CreateBitmapScaler(scaler.put())) ||
            FAILED(scaler->Initialize(source, edge, edge, WICBitmapInterpolationModeFant)))
            return {};
        source = scaler.get();
    }
    void* bits = nullptr;
    OwnedBitmap picture = EmptyPicture(edge, &bits);
    // Each row is edge * 4 bytes (one 32-bit pixel is 4 bytes), and the whole buffer is edge *
    // edge * 4 bytes; at edge 24 that is a stride of 96 and 2304 bytes.
    if (!picture ||
        FAILED(source->CopyPixels(nullptr, edge * 4, edge * edge * 4, static_cast<BYTE*>(bits))))
        return {};
    return picture;
}

// For example, the image "open" at size 16 becomes TB_OPEN_16, because the whole name is
// upper-cased.
std::wstring ResourceName(std::string_view image, int size)
{
    std::wstring name = L"TB_" + Wide(image) + L"_" + std::to_wstring(size);
    for (wchar_t& c : name)
        c = static_cast<wchar_t>(std::towupper(c));
    return name;
}

} // namespace

OwnedImageList ToolbarImages(const std::string_view* names, std::size_t count, int edge)
{
    OwnedImageList list(ImageList_Create(edge, edge, ILC_COLOR32, static_cast<int>(count), 0));
    if (!list)
        return list;
    ComPtr<IWICImagingFactory> factory;
    const HRESULT created = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_IWICImagingFactory, factory.putVoid());
    // The 16-pixel pictures serve up to their own size, the 32-pixel ones beyond.
    const int stored = edge <= 16 ? 16 : 32;
    for (std::size_t i = 0; i < count; ++i) {
        OwnedBitmap picture;
        // Without a factory, every place in the list gets a blank picture.
        if (SUCCEEDED(created))
            picture = DecodePicture(*factory.get(), ResourceName(names[i], stored), edge);
        if (!picture) {
            void* bits = nullptr;
            picture = EmptyPicture(edge, &bits);
        }
        // The image list copies the bitmap, so picture's release at the end of the iteration
        // leaves the list intact.
        ImageList_Add(list.get(), picture.get(), nullptr);
    }
    return list;
}

OwnedIcon ApplicationIcon(int edge)
{
    return OwnedIcon(static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), kApplicationIcon,
                                                   IMAGE_ICON, edge, edge, LR_DEFAULTCOLOR)));
}

} // namespace torvane::win32
