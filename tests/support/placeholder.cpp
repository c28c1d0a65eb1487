// Keeps the support library non-empty until its first helper lands.
