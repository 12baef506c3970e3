// The program that owns a test folder's precompiled headers; never run.
int main()
{
    return 0;
}
