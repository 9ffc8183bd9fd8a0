#include "document/companion_path.h"

CString CompanionFilePath(const CString& directory, const CString& documentUrl)
{
    CString folder = directory;
    folder.Replace('/', '\\');
    if (folder.IsEmpty() || folder.GetAt(folder.GetLength() - 1) != '\\')
        folder += "\\";
    CString name = documentUrl;
    name.Replace('/', '\\');
    int first = name.Find('\\');
    if (first >= 0)
        name = name.Mid(first + 1);
    if (name.IsEmpty() || name.Find(':') >= 0)
        return CString();
    // Every part of the name stays below the folder.
    int start = 0;
    while (start <= name.GetLength()) {
        int end = name.Find('\\', start);
        if (end < 0)
            end = name.GetLength();
        if (name.Mid(start, end - start) == "..")
            return CString();
        start = end + 1;
    }
    // The extension of the file, not a dot of a folder or host name.
    int dot = name.ReverseFind('.');
    if (dot > name.ReverseFind('\\'))
        name = name.Left(dot);
    return folder + name + ".aci";
}
