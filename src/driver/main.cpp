// Entry point of the conversion run.
int main()
{
    return 0;
}
