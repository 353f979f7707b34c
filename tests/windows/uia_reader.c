/* uia_reader.exe: reads another program's UI Automation tree from outside its process, as a
 * Windows screen reader does, for uia_test.py. It answers commands read from its standard input,
 * one a line, on its standard output:
 *
 *   windows              the visible top-level windows: "window HWND PID TITLE-AS-JSON"
 *   tree HWND            every element under the window, depth first: "element DEPTH {...}"
 *   read HWND NAME       the window's control with that object name and what is under it, as tree
 *                        shows them
 *   foreground HWND      makes the window the foreground one
 *   key NAME             presses a key through the input queue, named as X names it (Tab,
 *                        shift+Tab, Page_Down, ...)
 *   mouse X Y            moves the mouse to a point of the screen
 *   longdate N           the day N days after today as Windows writes a long date in the user's
 *                        locale: "date TEXT-AS-JSON"
 *   focusevents HWND     from now on, each focus-changed event in the window and the others
 *                        given so: "event focus {...}"
 *   answer HWND          whether the window's thread answers a message within two seconds
 *
 * Each command ends with a line "ok" or "error TEXT"; events may come at any time between.
 *
 * Written in C with the plain UIA functions of uiautomationcore.dll: they are what Wine's UI
 * Automation implements most completely, and mingw-w64's header of them compiles only as C. */
#define COBJMACROS
#include <windows.h>
/* after windows.h, which they need first */
#include <ole2.h>
#include <uiautomation.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static CRITICAL_SECTION output_lock;
static struct UiaCondition true_condition = {ConditionType_True};

/* The node alone, with no cached properties: they are read afresh, one by one. */
static struct UiaCacheRequest element_request(void)
{
    struct UiaCacheRequest request = {&true_condition, TreeScope_Element, NULL, 0, NULL, 0, AutomationElementMode_Full};
    return request;
}

static void put_json_string(FILE *out, const WCHAR *text, int length)
{
    fputc('"', out);
    for (int i = 0; i < length; ++i) {
        WCHAR c = text[i];
        if (c == '"' || c == '\\') {
            fprintf(out, "\\%c", (char)c);
        } else if (c < 0x20 || c >= 0x7f) {
            fprintf(out, "\\u%04x", (unsigned)c); /* surrogates pass as pairs, as JSON wants */
        } else {
            fputc((char)c, out);
        }
    }
    fputc('"', out);
}

/* One property of the node as JSON: a string, a number, a boolean, a box or null. */
static void put_property(FILE *out, HUIANODE node, PROPERTYID id)
{
    VARIANT v;
    VariantInit(&v);
    if (FAILED(UiaGetPropertyValue(node, id, &v))) {
        fputs("null", out);
        return;
    }
    switch (V_VT(&v)) {
    case VT_BSTR:
        put_json_string(out, V_BSTR(&v), (int)SysStringLen(V_BSTR(&v)));
        break;
    case VT_I4:
        fprintf(out, "%ld", (long)V_I4(&v));
        break;
    case VT_BOOL:
        fputs(V_BOOL(&v) ? "true" : "false", out);
        break;
    case VT_R8 | VT_ARRAY: {
        double *box = NULL;
        LONG low = 0, high = -1;
        SafeArrayGetLBound(V_ARRAY(&v), 1, &low);
        SafeArrayGetUBound(V_ARRAY(&v), 1, &high);
        if (high - low == 3 && SUCCEEDED(SafeArrayAccessData(V_ARRAY(&v), (void **)&box))) {
            fprintf(out, "[%g,%g,%g,%g]", box[0], box[1], box[2], box[3]);
            SafeArrayUnaccessData(V_ARRAY(&v));
        } else {
            fputs("null", out);
        }
        break;
    }
    default:
        fputs("null", out); /* VT_EMPTY, or the reserved "not supported" object */
        break;
    }
    VariantClear(&v);
}

static void put_element(FILE *out, HUIANODE node)
{
    static const struct
    {
        const char *key;
        PROPERTYID id;
    } properties[] = {
        {"name", UIA_NamePropertyId},
        {"type", UIA_ControlTypePropertyId},
        {"id", UIA_AutomationIdPropertyId},
        {"description", UIA_FullDescriptionPropertyId},
        {"box", UIA_BoundingRectanglePropertyId},
        {"enabled", UIA_IsEnabledPropertyId},
        {"focusable", UIA_IsKeyboardFocusablePropertyId},
        {"focused", UIA_HasKeyboardFocusPropertyId},
    };
    /* Only what the test checks: each property is a round trip to the program. */
    fputc('{', out);
    for (size_t i = 0; i < sizeof properties / sizeof properties[0]; ++i) {
        fprintf(out, "%s\"%s\":", i ? "," : "", properties[i].key);
        put_property(out, node, properties[i].id);
    }
    fputc('}', out);
}

/* The node next to node in that direction, or NULL for none. */
static HUIANODE navigate(HUIANODE node, enum NavigateDirection direction)
{
    struct UiaCacheRequest request = element_request();
    SAFEARRAY *data = NULL;
    BSTR structure = NULL;
    HUIANODE found = NULL;
    if (SUCCEEDED(UiaNavigate(node, direction, &true_condition, &request, &data, &structure)) && data) {
        LONG index[2] = {0, 0};
        VARIANT v;
        VariantInit(&v);
        if (SUCCEEDED(SafeArrayGetElement(data, index, &v)))
            UiaHUiaNodeFromVariant(&v, &found); /* takes over the reference v holds */
        SafeArrayDestroy(data);
    }
    SysFreeString(structure);
    return found;
}

static int walk(HUIANODE node, int depth)
{
    int count = 1;
    fprintf(stdout, "element %d ", depth);
    put_element(stdout, node);
    fputc('\n', stdout);
    /* Bounded: a provider that gave its own children again would walk forever. */
    if (depth > 16)
        return count;
    HUIANODE child = navigate(node, NavigateDirection_FirstChild);
    while (child) {
        count += walk(child, depth + 1);
        HUIANODE next = navigate(child, NavigateDirection_NextSibling);
        UiaNodeRelease(child);
        child = next;
    }
    return count;
}

/* Whether the node's automation id is name, or ends with "." and name (Qt joins the parents'). */
static int named(HUIANODE node, const char *name)
{
    VARIANT v;
    VariantInit(&v);
    if (FAILED(UiaGetPropertyValue(node, UIA_AutomationIdPropertyId, &v)) || V_VT(&v) != VT_BSTR)
        return 0;
    char id[512];
    int length = WideCharToMultiByte(CP_UTF8, 0, V_BSTR(&v), -1, id, sizeof id, NULL, NULL);
    VariantClear(&v);
    size_t n = strlen(name);
    if (length <= 0 || strlen(id) < n)
        return 0;
    const char *end = id + strlen(id) - n;
    return strcmp(end, name) == 0 && (end == id || end[-1] == '.');
}

/* The child of the window's element with that object name, and what is under it; reads only the
 * automation ids of the others, which is quicker than a whole walk. */
static int read_control(HUIANODE window, const char *name)
{
    int found = 0;
    HUIANODE child = navigate(window, NavigateDirection_FirstChild);
    while (child && !found) {
        if (named(child, name)) {
            walk(child, 1);
            found = 1;
        }
        HUIANODE next = navigate(child, NavigateDirection_NextSibling);
        UiaNodeRelease(child);
        child = next;
    }
    if (child)
        UiaNodeRelease(child);
    return found;
}

static HWND parse_window(const char *text)
{
    return (HWND)(UINT_PTR)_strtoui64(text, NULL, 16);
}

static BOOL CALLBACK list_window(HWND window, LPARAM unused)
{
    (void)unused;
    if (!IsWindowVisible(window))
        return TRUE;
    WCHAR title[512];
    int length = GetWindowTextW(window, title, 512);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    fprintf(stdout, "window %llx %lu ", (unsigned long long)(UINT_PTR)window, (unsigned long)pid);
    put_json_string(stdout, title, length);
    fputc('\n', stdout);
    return TRUE;
}

static const struct
{
    const char *name;
    WORD key;
} keys[] = {
    {"Tab", VK_TAB},        {"Right", VK_RIGHT},   {"Left", VK_LEFT},      {"Up", VK_UP},   {"Down", VK_DOWN},
    {"Page_Down", VK_NEXT}, {"Page_Up", VK_PRIOR}, {"Home", VK_HOME},      {"End", VK_END}, {"Return", VK_RETURN},
    {"Escape", VK_ESCAPE},  {"space", VK_SPACE},   {"BackSpace", VK_BACK},
};

static int press(const char *pressed)
{
    BOOL shift = strncmp(pressed, "shift+", 6) == 0;
    const char *name = shift ? pressed + 6 : pressed;
    WORD key = 0;
    for (size_t i = 0; i < sizeof keys / sizeof keys[0]; ++i) {
        if (strcmp(keys[i].name, name) == 0)
            key = keys[i].key;
    }
    if (!key)
        return 0;
    INPUT input[4];
    int n = 0;
    memset(input, 0, sizeof input);
    if (shift)
        input[n].type = INPUT_KEYBOARD, input[n++].ki.wVk = VK_SHIFT;
    input[n].type = INPUT_KEYBOARD, input[n++].ki.wVk = key;
    input[n].type = INPUT_KEYBOARD, input[n].ki.wVk = key, input[n++].ki.dwFlags = KEYEVENTF_KEYUP;
    if (shift)
        input[n].type = INPUT_KEYBOARD, input[n].ki.wVk = VK_SHIFT, input[n++].ki.dwFlags = KEYEVENTF_KEYUP;
    return SendInput((UINT)n, input, sizeof(INPUT)) == (UINT)n;
}

static int move_mouse(int x, int y)
{
    INPUT input;
    memset(&input, 0, sizeof input);
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
    input.mi.dy = MulDiv(y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    return SendInput(1, &input, sizeof input) == 1;
}

static void WINAPI on_focus(struct UiaEventArgs *args, SAFEARRAY *data, BSTR structure)
{
    (void)args;
    (void)structure;
    LONG index[2] = {0, 0};
    VARIANT v;
    HUIANODE node = NULL;
    VariantInit(&v);
    if (!data || FAILED(SafeArrayGetElement(data, index, &v)) || FAILED(UiaHUiaNodeFromVariant(&v, &node)))
        return;
    EnterCriticalSection(&output_lock);
    fputs("event focus ", stdout);
    put_element(stdout, node);
    fputc('\n', stdout);
    fflush(stdout);
    LeaveCriticalSection(&output_lock);
    UiaNodeRelease(node);
}

static HUIAEVENT focus_event;

static const char *run(char *line)
{
    char *argument = strchr(line, ' ');
    if (argument)
        *argument++ = '\0';
    if (strcmp(line, "windows") == 0) {
        EnumWindows(list_window, 0);
        return NULL;
    }
    if (strcmp(line, "tree") == 0 && argument) {
        HUIANODE node = NULL;
        if (FAILED(UiaNodeFromHandle(parse_window(argument), &node)) || !node)
            return "no UIA node for that window";
        walk(node, 0);
        UiaNodeRelease(node);
        return NULL;
    }
    if (strcmp(line, "read") == 0 && argument && strchr(argument, ' ')) {
        char *name = strchr(argument, ' ');
        *name++ = '\0';
        HUIANODE node = NULL;
        if (FAILED(UiaNodeFromHandle(parse_window(argument), &node)) || !node)
            return "no UIA node for that window";
        int found = read_control(node, name);
        UiaNodeRelease(node);
        return found ? NULL : "no such control";
    }
    if (strcmp(line, "foreground") == 0 && argument) {
        HWND window = parse_window(argument);
        SetForegroundWindow(window);
        for (int i = 0; i < 100 && GetForegroundWindow() != window; ++i)
            Sleep(50);
        return GetForegroundWindow() == window ? NULL : "the window did not come to the foreground";
    }
    if (strcmp(line, "key") == 0 && argument)
        return press(argument) ? NULL : "unknown key or SendInput failed";
    if (strcmp(line, "mouse") == 0 && argument) {
        int x = 0, y = 0;
        if (sscanf(argument, "%d %d", &x, &y) != 2)
            return "mouse X Y";
        return move_mouse(x, y) ? NULL : "SendInput failed";
    }
    if (strcmp(line, "longdate") == 0 && argument) {
        SYSTEMTIME today;
        FILETIME time;
        GetLocalTime(&today);
        SystemTimeToFileTime(&today, &time);
        ULARGE_INTEGER ticks = {.u = {time.dwLowDateTime, time.dwHighDateTime}};
        ticks.QuadPart += (ULONGLONG)(_strtoi64(argument, NULL, 10) * 864000000000LL); /* 100 ns a tick */
        time.dwLowDateTime = ticks.u.LowPart;
        time.dwHighDateTime = ticks.u.HighPart;
        SYSTEMTIME day;
        WCHAR text[256];
        if (!FileTimeToSystemTime(&time, &day))
            return "no such day";
        int length = GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_LONGDATE, &day, NULL, text, 256, NULL);
        if (length <= 0)
            return "GetDateFormatEx failed";
        fputs("date ", stdout);
        put_json_string(stdout, text, length - 1);
        fputc('\n', stdout);
        return NULL;
    }
    if (strcmp(line, "focusevents") == 0 && argument) {
        if (!focus_event) {
            HUIANODE root = NULL;
            struct UiaCacheRequest request = element_request();
            if (FAILED(UiaGetRootNode(&root)))
                return "no root node";
            HRESULT hr = UiaAddEvent(root, UIA_AutomationFocusChangedEventId, on_focus, TreeScope_Subtree, NULL, 0,
                                     &request, &focus_event);
            UiaNodeRelease(root);
            if (FAILED(hr))
                return "UiaAddEvent failed";
        }
        /* The event reaches the providers of another process only through the windows added to it. */
        return SUCCEEDED(UiaEventAddWindow(focus_event, parse_window(argument))) ? NULL : "UiaEventAddWindow failed";
    }
    if (strcmp(line, "answer") == 0 && argument) {
        DWORD_PTR result = 0;
        return SendMessageTimeoutW(parse_window(argument), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result)
                   ? NULL
                   : "the window did not answer within 2 s";
    }
    return "unknown command";
}

int main(void)
{
    InitializeCriticalSection(&output_lock);
    /* The events arrive on a thread of the UIA client's own; this one only asks. */
    CoInitializeEx(NULL, COINIT_MULTITHREADED);
    char line[1024];
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\r\n")] = '\0';
        if (!*line)
            continue;
        EnterCriticalSection(&output_lock);
        const char *error = run(line);
        if (error)
            fprintf(stdout, "error %s\n", error);
        else
            fputs("ok\n", stdout);
        fflush(stdout);
        LeaveCriticalSection(&output_lock);
    }
    if (focus_event)
        UiaRemoveEvent(focus_event);
    CoUninitialize();
    return 0;
}
