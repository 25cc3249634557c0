# The application bundle is assembled here once the executable exists.
