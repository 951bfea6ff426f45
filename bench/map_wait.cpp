/* Waits until a program's window is viewable and prints when it became so (CLOCK_MONOTONIC, ms).
 * One X connection polled every 2 ms: spawning xdotool for each look took 10-30 ms a time on a
 * busy machine, which was most of what a start-up measurement then saw.
 *
 *     map_wait --pid PID [TIMEOUT_S]      a window with _NET_WM_PID = PID
 *     map_wait --name NAME [TIMEOUT_S]    a window whose WM_NAME is NAME
 *
 * Exit status 0 when found, 1 on timeout, 2 on bad use or no display. */
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

enum { MaxWindows = 4096 };

/* Whether `w` matches; its properties are asked for one window at a time, but only for the few
 * viewable windows of each look. */
static int matches(xcb_connection_t *c, xcb_window_t w, xcb_atom_t pidAtom, long pid, const char *name)
{
    xcb_get_property_cookie_t ck = pid >= 0
        ? xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1)
        : xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256);
    xcb_get_property_reply_t *r = xcb_get_property_reply(c, ck, NULL);
    int ok = 0;
    if (r && xcb_get_property_value_length(r) > 0) {
        if (pid >= 0)
            ok = xcb_get_property_value_length(r) >= 4 && *(uint32_t *)xcb_get_property_value(r) == (uint32_t)pid;
        else
            ok = (size_t)xcb_get_property_value_length(r) == strlen(name)
                && memcmp(xcb_get_property_value(r), name, strlen(name)) == 0;
    }
    free(r);
    return ok;
}

/* One look over the tree down to three levels (root, the window manager's frames, the clients in
 * them), each level's requests sent together. */
static int look(xcb_connection_t *c, xcb_window_t root, xcb_atom_t pidAtom, long pid, const char *name)
{
    static xcb_window_t level[MaxWindows], next[MaxWindows];
    size_t n = 1, m;
    level[0] = root;
    for (int depth = 0; depth < 3 && n > 0; ++depth) {
        static xcb_query_tree_cookie_t trees[MaxWindows];
        for (size_t i = 0; i < n; ++i)
            trees[i] = xcb_query_tree(c, level[i]);
        m = 0;
        for (size_t i = 0; i < n; ++i) {
            xcb_query_tree_reply_t *t = xcb_query_tree_reply(c, trees[i], NULL);
            if (!t)
                continue;
            const xcb_window_t *kids = xcb_query_tree_children(t);
            for (int k = 0; k < xcb_query_tree_children_length(t) && m < MaxWindows; ++k)
                next[m++] = kids[k];
            free(t);
        }
        static xcb_get_window_attributes_cookie_t attrs[MaxWindows];
        for (size_t i = 0; i < m; ++i)
            attrs[i] = xcb_get_window_attributes(c, next[i]);
        size_t viewable = 0;
        for (size_t i = 0; i < m; ++i) {
            xcb_get_window_attributes_reply_t *a = xcb_get_window_attributes_reply(c, attrs[i], NULL);
            if (a && a->map_state == XCB_MAP_STATE_VIEWABLE)
                next[viewable++] = next[i];
            free(a);
        }
        for (size_t i = 0; i < viewable; ++i)
            if (matches(c, next[i], pidAtom, pid, name))
                return 1;
        memcpy(level, next, viewable * sizeof next[0]);
        n = viewable;
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc < 3 || (strcmp(argv[1], "--pid") != 0 && strcmp(argv[1], "--name") != 0)) {
        fprintf(stderr, "usage: map_wait --pid PID | --name NAME [TIMEOUT_S]\n");
        return 2;
    }
    const long pid = strcmp(argv[1], "--pid") == 0 ? atol(argv[2]) : -1;
    const char *name = argv[2];
    const double timeout = argc > 3 ? atof(argv[3]) * 1e3 : 20e3;
    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "map_wait: no display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    const double start = now_ms();
    const struct timespec step = {0, 2 * 1000 * 1000};
    while (now_ms() - start < timeout) {
        if (look(c, root, pidAtom, pid, name)) {
            printf("%.3f\n", now_ms());
            return 0;
        }
        nanosleep(&step, NULL);
    }
    return 1;
}
