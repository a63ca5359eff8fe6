// A program that ends at once with status 7: a scanner that ends before its greeting.
int main() { return 7; }
